#!/usr/bin/env python3
"""Every copy of the program's texts says what src/messaggi.hpp says.

    copie.py [ROOT]     0 when every copy agrees; else 1, naming each file and text

The tests keep their own copies of the texts on purpose, spelt out rather
than taken from the program, so that a byte changed by mistake fails them;
the README quotes them for the user. The manuals take them from the
program: CMake fills each @spesa_testo_NAME@ of their sources from
src/messaggi.hpp (cmake/testi.cmake), and a text written out there by hand
fails. This check reads every copy, byte for byte, and names the file that
differs, so that a change of a text is made everywhere or fails here: each
file named below holds the texts named beside it, each text the manuals
set in bold is one of the program's, and the example session of the
manuals and the README is the program's own, line by line; and the
words of each promise about the pause that the machine's test keeps beside
its check stand in the manual of their language. In the manuals, groff's
escapes are read as the characters they stand for.

No copy can hide from it: every file of the tree (git's list, or every file
under ROOT outside every build tree when there is no repository) is read for the
words of every text, any three of them in a row, as it stands and with its
adjacent string literals joined (C++'s and Python's "Indica il " "prodotto",
over one line or several), and a file that holds them and is not named
below fails the check, with the line.
"""
import functools
import os
import re
import sys

from albero import file_dell_albero

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "supporto"))
import casi  # noqa: E402

RADICE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# The files that hold copies: each must hold every text of
# src/messaggi.hpp but those excepted below, each for its reason, so that a
# text added to the program alone fails here, naming every copy to make.
# The manuals hold them all, and the comma notice whole ("virgola") as they
# show it for 3,50.
# The manuals, which CMake makes from these sources with the texts.
MANUALI = ("doc/spesa.1.in", "doc/it/spesa.1.in")
FILE_DI_COPIE = ["tests/supporto/messaggi_attesi.hpp", "tests/supporto/casi.py", *MANUALI]
ECCEZIONI = {
    "tests/supporto/messaggi_attesi.hpp": {
        "tagliato": "the C++ tests compare the cut quotes with the texts they build from the row",
        "errore_scrittura": "written by main.cpp at the end, which only the Python drivers run",
        "errore_lettura": "written by main.cpp at the end, which only the Python drivers run",
        "memoria_esaurita": "written by main.cpp at the end, which only the Python drivers run",
        "pausa": "written by the pause, which only the Python drivers run",
    },
    "tests/supporto/casi.py": {
        nome: "a notice of the dialogue: the rows of tests/dialoghi.txt give only how many lines stand on "
              "standard error, and the C++ tests check each text (tests/supporto/messaggi_attesi.hpp)"
        for nome in ("prezzo_non_valido", "virgola_letto", "virgola_seguito", "virgola_nome", "virgola_esempio",
                     "tagliato", "lista_piena")
    },
}


def copie_richieste(testi):
    """Each file of copies and the texts it must hold."""
    richieste = {}
    for percorso in FILE_DI_COPIE:
        eccezioni = ECCEZIONI.get(percorso, {})
        richieste[percorso] = [n for n in testi if n not in eccezioni and (n != "virgola" or percorso in MANUALI)]
    return richieste
# The example session, where the manuals and the README show it: each line
# a text and what follows it, None for an empty line.
ESEMPIO = [("chiedi_prodotto", "latte"), ("chiedi_prezzo", "1.5"), ("chiedi_prodotto", "pane"), ("chiedi_prezzo", "2"),
           ("chiedi_prodotto", "*"), ("totale", "3.5"), None, ("chiedi_cercato", "pane"), ("prezzo", "2"), None,
           ("pausa", "")]
# Where: the file, and the line just before the example's first.
ESEMPI = {"README.md": "", **{manuale: ".nf" for manuale in MANUALI}}
# Files that hold words of the texts and are no copy to check: the texts
# themselves, and what only quotes them from a copy or names them.
NON_COPIE = {
    "src/messaggi.hpp": "the texts themselves",
    "tests/casa/copie.py": "this check",
}
# groff's escapes that the manuals use in the texts.
GROFF = {r"\(aq": "'", r"\(`e": "è", r"\('e": "é", r"\-": "-", r"\e": "\\", r"\&": "", r"\ ": " "}


def leggi(percorso):
    with open(os.path.join(RADICE, percorso), encoding="utf-8") as f:
        return f.read()


def testi_del_programma():
    """The texts of src/messaggi.hpp by name, and the notice's quoting limit."""
    sorgente = leggi("src/messaggi.hpp")
    testi = {nome: re.sub(r"\\(.)", r"\1", valore) for nome, valore in
             re.findall(r'inline constexpr std::string_view (\w+) =\s*"((?:[^"\\]|\\.)*)";', sorgente)}
    testi["virgola"] = (testi["virgola_letto"] + "3" + testi["virgola_seguito"] + ",50" + testi["virgola_nome"] +
                        testi["virgola_esempio"] + "3.50")
    return testi


INTERI = "// Standard error, during the dialogue: each of these notices is a line"


def avvisi_interi_elencati(testi):
    """Every notice that src/messaggi.hpp gives as a line whole (the group
    that INTERI heads) must be in avvisi_interi() of
    tests/supporto/messaggi_attesi.hpp, the list that the fuzzer and the
    test of the seeds go by: a notice left out of it would have no seed
    asked for, and the fuzzer would take it for an unknown one."""
    sorgente = leggi("src/messaggi.hpp")
    if INTERI not in sorgente:
        return ["src/messaggi.hpp: no group headed \"%s\"" % INTERI]
    gruppo = sorgente.split(INTERI, 1)[1].split("\n\n", 1)[0]
    interi = re.findall(r"inline constexpr std::string_view (\w+) =", gruppo)
    attesi = leggi("tests/supporto/messaggi_attesi.hpp")
    elenco = re.search(r"avvisi_interi\(\) \{ return \{([^}]*)\}; \}", attesi)
    copie = dict(re.findall(r'inline const std::string (\w+) =\s*"((?:[^"\\]|\\.)*)";', attesi))
    elencati = {copie.get(n.strip(), "").replace("\\n", "") for n in elenco.group(1).split(",")} if elenco else set()
    return ["tests/supporto/messaggi_attesi.hpp: avvisi_interi() lacks %s, a notice of src/messaggi.hpp that is a "
            "line whole; add it there, and a seed in fuzz/corpus/dialogo/ that writes it" % n
            for n in interi if testi[n] not in elencati]


def senza_escape_groff(testo):
    for escape, carattere in GROFF.items():
        testo = testo.replace(escape, carattere)
    return testo


SEGNAPOSTO = re.compile(r"@spesa_testo_(\w+)@")


def manuale(percorso, testi):
    """A manual's source as its configured page reads: CMake puts each
    text of src/messaggi.hpp in place of its @spesa_testo_NAME@
    (cmake/testi.cmake), and groff shows its escapes as the characters they
    stand for."""
    return SEGNAPOSTO.sub(lambda m: testi.get(m.group(1), m.group(0)), senza_escape_groff(leggi(percorso)))


def copie_a_mano_nei_manuali(testi):
    """The manuals take every text from src/messaggi.hpp: a placeholder
    naming no text, or a text of the program written out by hand, fails."""
    errori = []
    for percorso in MANUALI:
        sorgente = leggi(percorso)
        for numero, riga in enumerate(sorgente.split("\n"), 1):
            for nome in SEGNAPOSTO.findall(riga):
                if nome not in testi:
                    errori.append("%s:%d: @spesa_testo_%s@ names no text of src/messaggi.hpp" % (percorso, numero, nome))
            senza = senza_escape_groff(SEGNAPOSTO.sub("", riga))
            for nome, testo in testi.items():
                if nome != "virgola" and len(testo) >= 12 and testo.strip() in senza:
                    errori.append("%s:%d: writes the text %s out by hand: write @spesa_testo_%s@, which CMake "
                                  "fills from src/messaggi.hpp" % (percorso, numero, nome, nome))
    return errori


# The numbers that the manuals state and a constant of src/ holds: CMake
# fills each @spesa_NAME@ from the constant NAME of its file
# (cmake/testi.cmake names them), and here each has the units it stands
# beside, so that a number typed by hand beside them fails.
UNITA = {
    "capienza": r"products|prodotti|slots|posti",
    "citabili": r"bytes?|byte",
    "cifre_significative": r"significant digits|cifre significative",
}


def numeri_del_codice():
    """Each constant that cmake/testi.cmake fills a placeholder from: its
    name, its file under src/."""
    elenco = re.search(r"foreach\(numero IN ITEMS ((?:\"[\w.]+ \w+\" ?)+)\)", leggi("cmake/testi.cmake"))
    return dict((n, f) for f, n in re.findall(r"\"([\w.]+) (\w+)\"", elenco.group(1))) if elenco else {}


def numeri_a_mano(manuali, numeri):
    """Each number in digits beside the units of one of numeri (name: file)
    that a manual's source types by hand, over a line end too: (path, text)
    each. A constant without its units is named too."""
    errori = ["tests/casa/copie.py: UNITA gives no units for %s, a number of cmake/testi.cmake" % n
              for n in numeri if n not in UNITA]
    per_unita = re.compile(r"(?<![\w.@])(\d+)\s+(%s)\b" % "|".join(UNITA[n] for n in numeri if n in UNITA))
    for percorso, sorgente in manuali:
        for m in per_unita.finditer(sorgente.replace("\n", " ")):
            nome = next(n for n in numeri if n in UNITA and re.fullmatch(UNITA[n], m.group(2)))
            errori.append("%s:%d: %r is typed by hand: write @spesa_%s@, which CMake fills from %s in src/%s" %
                          (percorso, sorgente.count("\n", 0, m.start()) + 1, " ".join(m.group(0).split()), nome,
                           nome, numeri[nome]))
    return errori


def prova_dei_numeri():
    """The check on a manual that states the quoted bytes by hand, across a
    line end, beside one that takes them from the code: one is found."""
    trovati = numeri_a_mano([("doc/spesa.1.in", "digits of at most 24\nbytes, and @spesa_citabili@ bytes\n")],
                            {"citabili": "messaggi.hpp"})
    atteso = ["doc/spesa.1.in:1: '24 bytes' is typed by hand: write @spesa_citabili@, which CMake fills from "
              "citabili in src/messaggi.hpp"]
    return [] if trovati == atteso else ["the check of the manuals' numbers finds %r" % trovati]


# The machine's test keeps, beside each check of its enumeration, the
# manuals' words of the promise that it checks.
PROMESSE = "tests/unit/macchina_pausa_test.cpp"


def prosa_del_manuale(percorso, testi):
    """A manual's words as a reader sees them, in lower case, one blank
    between words: the macros that set a word in bold or italics give it,
    the alternating ones (.BR) with no blank between their pieces, and the
    others give nothing."""
    pezzi = []
    for riga in manuale(percorso, testi).split("\n"):
        if riga.startswith("."):
            macro, _, resto = riga[1:].partition(" ")
            argomenti = [a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', resto)]
            riga = " ".join(argomenti) if macro in ("B", "I") else "".join(argomenti) if len(macro) == 2 and \
                set(macro) <= set("BIR") else ""
        pezzi.append(riga)
    return re.sub(r"\s+", " ", " ".join(pezzi)).lower()


def parole_delle_promesse(testi):
    """Each piece of a promise's words in the machine's test that its
    manual does not say."""
    sorgente = leggi(PROMESSE)
    voci = re.findall(r'promessa\{((?:\s*"(?:[^"\\]|\\.)*")+),((?:\s*"(?:[^"\\]|\\.)*")+),', sorgente)
    errori = [] if voci else ["%s: no promessa{...} found" % PROMESSE]
    for voce in voci:
        for percorso, letterali in zip(MANUALI, voce):
            parole = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', letterali))
            prosa = prosa_del_manuale(percorso, testi)
            for pezzo in parole.split("; "):
                if re.sub(r"\s+", " ", pezzo).lower() not in prosa:
                    errori.append("%s: %r is not in %s" % (PROMESSE, pezzo, percorso))
    return errori


@functools.lru_cache(maxsize=None)
def testi_dell_albero():
    """Every text file of the tree, as (path, text); a file that is not
    UTF-8 text is left out."""
    testi = []
    for percorso in file_dell_albero(RADICE):
        try:
            testi.append((percorso, leggi(percorso)))
        except (UnicodeDecodeError, IsADirectoryError, FileNotFoundError):
            pass
    return tuple(testi)


def tre_parole(testo):
    """Every run of three words in a row of testo, its blanks as they are."""
    parole = list(re.finditer(r"\S+", testo))
    return {testo[parole[i].start():parole[i + 2].end()] for i in range(len(parole) - 2)}


# Between two adjacent string literals: the closing quote, blanks and line
# ends, a prefix (b, r, u8, L...), the opening quote.
TRA_DUE_LETTERALI = re.compile(r"(?P<q>[\"'])[ \t]*(?:\\?\n[ \t]*)*(?:[bBrRuUfFL]|u8){0,2}(?P=q)")


def righe_da_leggere(testo):
    """(line, text) of each line of testo, and of each line that joining
    its adjacent string literals makes, numbered by the line of testo where
    it starts."""
    righe = testo.split("\n")
    trovate = list(enumerate(righe, 1))
    pezzi, da = [], 0
    for m in TRA_DUE_LETTERALI.finditer(testo):
        pezzi.append((da, m.start()))
        da = m.end()
    if not pezzi:
        return trovate
    pezzi.append((da, len(testo)))
    # Where each piece starts, in the joined text and in testo.
    partenze, nel_unito = [], 0
    for a, b in pezzi:
        partenze.append((nel_unito, a))
        nel_unito += b - a
    gia, posizione = set(righe), 0
    for riga in "".join(testo[a:b] for a, b in pezzi).split("\n"):
        if riga not in gia:
            unito, originale = next(p for p in reversed(partenze) if p[0] <= posizione)
            trovate.append((testo.count("\n", 0, originale + posizione - unito) + 1, riga))
        posizione += len(riga) + 1
    return trovate


def copie_nascoste(testi, albero=None):
    """Each file, not named in FILE_DI_COPIE, ESEMPI or NON_COPIE, that holds three
    words in a row of a text: a copy that nothing would check."""
    noti = set(FILE_DI_COPIE) | set(ESEMPI) | set(NON_COPIE)
    frammenti = {f: nome for nome, t in testi.items() if nome != "virgola" for f in tre_parole(t)}
    errori = []
    for percorso, testo in albero if albero is not None else testi_dell_albero():
        if percorso in noti:
            continue
        for numero, riga in righe_da_leggere(testo):
            for frammento, nome in frammenti.items():
                if frammento in riga:
                    errori.append("%s:%d: holds %r of the text %s, and is no copy that this check reads: take the "
                                  "text from tests/supporto/messaggi_attesi.hpp or casi.py" % (percorso, numero, frammento, nome))
                    break
    return errori


def prova_dei_letterali(testi):
    """The reader on a copy split across adjacent literals, on one line and
    on two: each must be found, at the line where it starts."""
    divisa = 'x = 1\nP = b"Indica il " b"prodotto:  "\nQ = ("Indica il "\n     "prodotto:  ")\n'
    trovati = copie_nascoste(testi, [("tests/divisa.py", divisa)])
    righe = [e.split(":")[1] for e in trovati]
    return [] if righe == ["2", "3"] else ["the check finds %r in a copy split across adjacent literals" % trovati]


# Numbers in words, English and Italian, and their ordinals.
NUMERI = {w: n for n, ws in enumerate([(), ("one", "uno"), ("two", "due"), ("three", "tre"), ("four", "quattro"),
                                        ("five", "cinque"), ("six", "sei"), ("seven", "sette"), ("eight", "otto"),
                                        ("nine", "nove"), ("ten", "dieci"), ("eleven", "undici"), ("twelve", "dodici"),
                                        ("thirteen", "tredici"), ("fourteen", "quattordici"), ("fifteen", "quindici"),
                                        ("sixteen", "sedici")]) for w in ws}
ORDINALI = {w: n for n, ws in enumerate([(), (), (), (), (), (), (), (), (), ("ninth", "nono"), ("tenth", "decimo"),
                                          ("eleventh", "undicesimo"), ("twelfth", "dodicesimo"),
                                          ("thirteenth", "tredicesimo")]) for w in ws}
CAPIENZA = re.compile(r"\b(?:at most|holds|after|al massimo|contiene|dopo) (\d+|[a-z]+)[ -](?:products|prodotti|slots|posti)\b",
                      re.IGNORECASE)
ORDINALE = re.compile(r"\b(%s)[ _](?:product|prodotto|nome)" % "|".join(ORDINALI), re.IGNORECASE)
NOME_CON_NUMERO = re.compile(r"\b(?:[a-z]+_)*(%s)(?:_[a-z]+)+\b|\b(?:[a-z]+_)+(%s)\b" % ("|".join(NUMERI), "|".join(NUMERI)))
# What may state another capacity: the history of what each version did.
STORIA = ("NEWS.md", "doc/misure.md")


def capienza_dichiarata(capienza):
    """Each place that states the list's capacity (at most N products, the
    N+1-th product, a name that spells the number) with a number that is not
    src/lista.hpp's: a list made longer fails here, naming each."""
    errori = []
    for percorso, testo in testi_dell_albero():
        if percorso in STORIA or percorso.startswith("fuzz/corpus/"):
            continue
        if percorso.endswith(".spec"):
            testo = testo.split("%changelog")[0]  # made from NEWS.md
        for numero, riga in enumerate(testo.split("\n"), 1):
            for m in CAPIENZA.finditer(riga):
                detto = int(m.group(1)) if m.group(1).isdigit() else NUMERI.get(m.group(1).lower())
                if detto is not None and detto != capienza:
                    errori.append("%s:%d: %r, and the list holds %d (src/lista.hpp)" % (percorso, numero, m.group(0), capienza))
            for m in ORDINALE.finditer(riga):
                if ORDINALI[m.group(1).lower()] != capienza + 1:
                    errori.append("%s:%d: %r, and the list holds %d (src/lista.hpp)" % (percorso, numero, m.group(0), capienza))
            for m in NOME_CON_NUMERO.finditer(riga):
                if NUMERI[m.group(1) or m.group(2)] in (capienza, capienza + 1):
                    errori.append("%s:%d: the name %s says the list's capacity: name it by what it means" %
                                  (percorso, numero, m.group(0)))
    return errori


def differenze():
    testi = testi_del_programma()
    errori = prova_dei_letterali(testi) + copie_nascoste(testi)
    for percorso, eccezioni in ECCEZIONI.items():
        for nome in set(eccezioni) - set(testi):
            errori.append("tests/casa/copie.py: the exception of %s for %s names no text of src/messaggi.hpp" %
                          (percorso, nome))
    # The full-list notice names the list's capacity.
    capienza = str(casi.capienza(RADICE))
    if " %s " % capienza not in testi.get("lista_piena", ""):
        errori.append("src/messaggi.hpp: lista_piena does not say the list's capacity, %s (src/lista.hpp)" % capienza)
    errori += capienza_dichiarata(int(capienza))
    errori += copie_a_mano_nei_manuali(testi)
    numeri = numeri_del_codice()
    if not numeri:
        errori.append("cmake/testi.cmake: no foreach(numero IN ITEMS ...) of the manuals' numbers")
    errori += prova_dei_numeri() + numeri_a_mano([(p, leggi(p)) for p in MANUALI], numeri)
    errori += parole_delle_promesse(testi)
    errori += avvisi_interi_elencati(testi)
    for percorso, nomi in copie_richieste(testi).items():
        contenuto = leggi(percorso)
        if percorso.endswith(".1.in"):
            contenuto = manuale(percorso, testi)
            # Every text the manual sets in bold is one of the program's.
            for numero, riga in enumerate(contenuto.split("\n"), 1):
                m = re.match(r'\.B "(.*)"$', riga)
                if m and m.group(1) not in testi.values():
                    errori.append("%s:%d: %r is no text of the program" % (percorso, numero, m.group(1)))
        for nome in nomi:
            if nome not in testi:
                continue
            if percorso.endswith((".hpp", ".py")):
                # A string literal of its own, so that a text made shorter
                # or longer is not found inside the old one.
                trovato = re.search('"%s["\\\\]' % re.escape(testi[nome]), contenuto)
            else:
                trovato = testi[nome] in contenuto
            if not trovato:
                errori.append("%s: lacks the text %s, %r" % (percorso, nome, testi[nome]))
    atteso = [testi[r[0]] + r[1] if r else "" for r in ESEMPIO]
    for percorso, prima in ESEMPI.items():
        righe = leggi(percorso).split("\n")
        if percorso.endswith(".1.in"):
            righe = manuale(percorso, testi).split("\n")
            inizio = righe.index(prima, next(i for i, r in enumerate(righe) if r.startswith(".SH E"))) + 1
        else:
            inizio = next(i for i, r in enumerate(righe) if r.startswith("    "))
        visto = [r[4:] if percorso == "README.md" else r for r in righe[inizio:inizio + len(atteso)]]
        for k, (a, v) in enumerate(zip(atteso, visto)):
            if a.rstrip() != v.rstrip():
                errori.append("%s:%d: the example reads %r, the program writes %r" % (percorso, inizio + k + 1, v, a))
    return errori


if __name__ == "__main__":
    trovate = differenze()
    for riga in trovate:
        print(riga)
    print("%d texts of src/messaggi.hpp, %d files of copies: %s" % (
        len(testi_del_programma()) - 1, len(FILE_DI_COPIE), "%d differ" % len(trovate) if trovate else "all agree"))
    sys.exit(1 if trovate else 0)
