"""The tree's files, which the checks of the house read: git's list where
the tree is a repository's, else every file under the root but the builds'
and git's own (a source archive unpacked, say)."""
import os
import subprocess

FUORI = ("build", "dist", ".git", "__pycache__")


def file_dell_albero(radice):
    """Every file of the tree, relative to radice."""
    try:
        elenco = subprocess.run(["git", "-C", radice, "ls-files", "-z"], capture_output=True, check=True).stdout
        trovati = [f for f in elenco.decode().split("\0") if f]
        if trovati:
            return trovati
    except (OSError, subprocess.CalledProcessError):
        pass
    trovati = []
    for cartella, sotto, nomi in os.walk(radice):
        sotto[:] = [d for d in sotto if d not in FUORI]
        trovati += [os.path.relpath(os.path.join(cartella, n), radice) for n in nomi]
    return sorted(trovati)
