"""The tree's files, which the checks of the house read: git's list where
the tree is a repository's, else every file under the root but the builds'
and git's own (a source archive unpacked, say).

A build tree is known by what it holds, not by its name: distributions
build inside the source, Debian's dh in obj-<triplet>/, Fedora's %cmake in
redhat-linux-build/, and whatever a packager chose elsewhere. Each folder
of a CMake build holds CMakeCache.txt (its top) or CTestTestfile.cmake
(every folder with tests); ctest's own Testing/ holds its logs."""
import os
import subprocess

# Folders that are never the project's source, whatever they hold: git's,
# Python's, ctest's logs, and the release script's output.
FUORI = (".git", "__pycache__", "Testing", "dist")
# A folder that holds one of these is a build tree's, and so is all below it.
SEGNI_DI_UNA_BUILD = ("CMakeCache.txt", "CTestTestfile.cmake")


def file_di_git(radice):
    """git's list of the tree's files, or None where the tree is not a
    repository's (or git is not installed)."""
    try:
        elenco = subprocess.run(["git", "-C", radice, "ls-files", "-z"], capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    trovati = [f for f in elenco.decode().split("\0") if f]
    return trovati or None


def e_una_build(cartella):
    return any(os.path.exists(os.path.join(cartella, segno)) for segno in SEGNI_DI_UNA_BUILD)


def file_dell_albero(radice):
    """Every file of the tree, relative to radice."""
    trovati = file_di_git(radice)
    if trovati is not None:
        return trovati
    trovati = []
    for cartella, sotto, nomi in os.walk(radice):
        sotto[:] = [d for d in sotto if d not in FUORI and not e_una_build(os.path.join(cartella, d))]
        trovati += [os.path.relpath(os.path.join(cartella, n), radice) for n in nomi]
    return sorted(trovati)
