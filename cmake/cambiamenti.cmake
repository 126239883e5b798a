# The packages' changelogs, made from NEWS.md, the changelog for users:
#
#   spesa_cambiamenti(NEWS FORMAT MAINTAINER OUTPUT)
#   cmake -DNOTIZIE=NEWS.md -DFORMATO=deb|rpm -DMANUTENTORE="Name <address>" -DUSCITA=FILE -P cmake/cambiamenti.cmake
#
# deb writes Debian's changelog format, with NEWS.md's items; rpm the body
# of an RPM recipe's %changelog, one line a version that points to NEWS.md,
# since Fedora's guidelines want no copy of upstream's changelog there.
# NEWS.md holds one section a version, newest first: a heading
# "## VERSION (YYYY-MM-DD)" ("## VERSION (unreleased)" for the coming one,
# which no package holds yet), then items that start with "- " and go on in
# lines indented by two blanks. Everything else in it is for its readers
# alone. Each item is wrapped again for the format: Debian's at 80 columns,
# RPM's likewise.

# spesa_giorno_della_settimana(DATE OUT): the English day's abbreviation of
# a YYYY-MM-DD date (Sakamoto's method, 0 being Sunday).
function(spesa_giorno_della_settimana data uscita)
    string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${data}")
    math(EXPR anno "${CMAKE_MATCH_1}")
    math(EXPR mese "${CMAKE_MATCH_2}")
    math(EXPR giorno "${CMAKE_MATCH_3}")
    set(spostamenti 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR indice "${mese} - 1")
    list(GET spostamenti ${indice} spostamento)
    if(mese LESS 3)
        math(EXPR anno "${anno} - 1")
    endif()
    math(EXPR numero "(${anno} + ${anno} / 4 - ${anno} / 100 + ${anno} / 400 + ${spostamento} + ${giorno}) % 7")
    set(nomi Sun Mon Tue Wed Thu Fri Sat)
    list(GET nomi ${numero} nome)
    set(${uscita} ${nome} PARENT_SCOPE)
endfunction()

# spesa_a_capo(TEXT FIRST NEXT OUT): TEXT wrapped at 80 columns, its first
# line after FIRST, the others after NEXT.
function(spesa_a_capo testo primo seguenti uscita)
    string(REGEX REPLACE "  +" " " testo "${testo}")
    string(REPLACE " " ";" parole "${testo}")
    set(riga "${primo}")
    set(fatto "")
    set(vuota TRUE)
    foreach(parola IN LISTS parole)
        string(LENGTH "${riga} ${parola}" lunghezza)
        if(NOT vuota AND lunghezza GREATER 80)
            string(APPEND fatto "${riga}\n")
            set(riga "${seguenti}${parola}")
        elseif(vuota)
            string(APPEND riga "${parola}")
        else()
            string(APPEND riga " ${parola}")
        endif()
        set(vuota FALSE)
    endforeach()
    set(${uscita} "${fatto}${riga}\n" PARENT_SCOPE)
endfunction()

function(spesa_cambiamenti notizie formato manutentore uscita)
    file(READ "${notizie}" testo)
    # A semicolon would split CMake's lists below: a control character of
    # one column stands in its place until the changelog is written.
    string(ASCII 31 al_posto)
    string(REPLACE ";" "${al_posto}" testo "${testo}")
    string(REPLACE "\n" ";" righe "${testo}")
    set(versioni)  # each version, and its items, in the order of the file
    set(fatto "")
    set(voce "")
    set(versione "")
    # Closes the item being read, then the version when asked.
    macro(chiudi_voce)
        if(NOT voce STREQUAL "" AND formato STREQUAL "deb")
            spesa_a_capo("${voce}" "  * " "    " riga)
            string(APPEND fatto "${riga}")
        endif()
        set(voce "")
    endmacro()
    macro(chiudi_versione)
        chiudi_voce()
        if(NOT versione STREQUAL "")
            if(formato STREQUAL "deb")
                string(APPEND fatto "\n -- ${manutentore}  ${giorno_settimana}, ${giorno} ${mese} ${anno} 00:00:00 +0000\n")
            endif()
            set(versione "")
        endif()
    endmacro()
    set(mesi Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    foreach(riga IN LISTS righe)
        if(riga MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
            chiudi_versione()
            if(NOT fatto STREQUAL "")
                string(APPEND fatto "\n")
            endif()
            set(versione ${CMAKE_MATCH_1})
            set(anno ${CMAKE_MATCH_2})
            set(giorno ${CMAKE_MATCH_4})
            math(EXPR indice "${CMAKE_MATCH_3} - 1")
            list(GET mesi ${indice} mese)
            spesa_giorno_della_settimana("${anno}-${CMAKE_MATCH_3}-${giorno}" giorno_settimana)
            if(formato STREQUAL "deb")
                string(APPEND fatto "spesa (${versione}) unstable; urgency=medium\n\n")
            else()
                string(APPEND fatto "* ${giorno_settimana} ${mese} ${giorno} ${anno} ${manutentore} - ${versione}-1\n")
                string(APPEND fatto "- Version ${versione}: what changed is in NEWS.md.\n")
            endif()
        elseif(riga MATCHES "^## [0-9][0-9.]* \\(unreleased\\)$")
            # The coming version's items are not in any package yet.
            chiudi_versione()
            set(versione "")
        elseif(riga MATCHES "^## ")
            message(FATAL_ERROR "${notizie}: \"${riga}\" is no heading \"## VERSION (YYYY-MM-DD)\"")
        elseif(NOT versione STREQUAL "" AND riga MATCHES "^- (.*)$")
            chiudi_voce()
            set(voce "${CMAKE_MATCH_1}")
        elseif(NOT voce STREQUAL "" AND riga MATCHES "^  +(.*)$")
            string(APPEND voce " ${CMAKE_MATCH_1}")
        else()
            chiudi_voce()
        endif()
    endforeach()
    chiudi_versione()
    if(fatto STREQUAL "")
        message(FATAL_ERROR "${notizie}: no version")
    endif()
    string(REPLACE "${al_posto}" ";" fatto "${fatto}")
    # Written only when it changes, so that what is made from it is not
    # made again at every configure.
    file(WRITE "${uscita}.nuovo" "${fatto}")
    file(COPY_FILE "${uscita}.nuovo" "${uscita}" ONLY_IF_DIFFERENT)
    file(REMOVE "${uscita}.nuovo")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    spesa_cambiamenti("${NOTIZIE}" "${FORMATO}" "${MANUTENTORE}" "${USCITA}")
endif()
