#!/usr/bin/env python3
"""Why each test that the last run skipped was skipped.

    saltati.py BUILD    prints each skipped test of BUILD's last run with its
                        reason; 1 when one gave none

ctest names a skipped test and prints nothing of what it said, even with
--output-on-failure. The test presets write each run's results to
BUILD/Testing/risultati.xml, and the workflows end with a step that runs
this alone, verbosely: the reasons then stand in the test command's own
output. A skip must say why (a line that starts with "skipped: "), or
this fails: a test skipped for no stated reason is a test nobody ran.
"""
import os
import sys
import xml.etree.ElementTree as ET


def principale(costruzione):
    risultati = os.path.join(costruzione, "Testing", "risultati.xml")
    if not os.path.exists(risultati):
        print("no results in %s: the test presets write them there" % risultati)
        return 0
    senza_motivo = 0
    saltati = 0
    for caso in ET.parse(risultati).getroot().iter("testcase"):
        if caso.find("skipped") is None:
            continue
        saltati += 1
        uscita = caso.findtext("system-out") or ""
        motivi = [r for r in uscita.splitlines() if r.startswith("skipped: ")]
        if motivi:
            print("%s: %s" % (caso.get("name"), "; ".join(m[len("skipped: "):] for m in motivi)))
        else:
            senza_motivo += 1
            print("%s: skipped without saying why (no line \"skipped: REASON\"); it printed %r" % (caso.get("name"),
                                                                                                   uscita[-200:]))
    print("%d tests skipped in the last run of %s" % (saltati, costruzione))
    return 1 if senza_motivo else 0


if __name__ == "__main__":
    sys.exit(principale(sys.argv[1]))
