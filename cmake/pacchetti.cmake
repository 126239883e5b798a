# Installation and the packages made from it by cpack:
#   the Debian package (cpack --preset deb), from the release build;
#   the RPM (cpack --preset rpm), from the release build;
#   a Linux .tar.gz (cpack --preset tgz), from the release build;
#   a Windows .zip (cpack --preset zip), from the windows build.
# Each takes the install components it needs: programma (the program and
# its manual pages), debian (changelog, copyright, lintian overrides), rpm
# (the licence) and documenti (README, LICENSE and NEWS.md in the .tar.gz;
# in the .zip the manuals as text, LICENSE.txt and NEWS.txt). The default
# install has documentazione too: README, LICENSE and NEWS.md in
# share/doc/spesa.

set(SPESA_MAINTAINER "spesa maintainers <spesa-maintainers@localhost.invalid>" CACHE STRING
    "Maintainer and contact of the packages, as Name <address>")

# Dates in what is shipped come from SOURCE_DATE_EPOCH when it is set (the
# release script sets it from the last commit), so a build can be repeated
# byte for byte.
string(TIMESTAMP spesa_data_manuale "%Y-%m-%d" UTC)

set(spesa_generati ${PROJECT_BINARY_DIR}/pacchetti)
include(${PROJECT_SOURCE_DIR}/cmake/cambiamenti.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)

# The documents, where a system keeps each package's: README, the licence
# and the changelog for users, in the default install.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentazione)

# The manual pages, English and Italian, with the version, the date and
# the program's texts.
include(${PROJECT_SOURCE_DIR}/cmake/testi.cmake)
spesa_testi_per_i_manuali()
foreach(lingua en it)
    set(sorgente ${PROJECT_SOURCE_DIR}/doc/spesa.1.in)
    if(NOT lingua STREQUAL en)
        set(sorgente ${PROJECT_SOURCE_DIR}/doc/${lingua}/spesa.1.in)
    endif()
    configure_file(${sorgente} ${spesa_generati}/${lingua}/spesa.1 @ONLY)
endforeach()

if(NOT WIN32)
    # Compressed, as Debian wants them.
    find_program(SPESA_GZIP gzip REQUIRED)
    set(spesa_manuali)
    foreach(lingua en it)
        set(cartella man1)
        if(NOT lingua STREQUAL en)
            set(cartella ${lingua}/man1)
        endif()
        add_custom_command(OUTPUT ${spesa_generati}/${lingua}/spesa.1.gz
            COMMAND ${SPESA_GZIP} -9n -c ${spesa_generati}/${lingua}/spesa.1 > ${spesa_generati}/${lingua}/spesa.1.gz
            DEPENDS ${spesa_generati}/${lingua}/spesa.1 VERBATIM)
        list(APPEND spesa_manuali ${spesa_generati}/${lingua}/spesa.1.gz)
        install(FILES ${spesa_generati}/${lingua}/spesa.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${cartella} COMPONENT programma)
    endforeach()

    # Both packages' changelogs from NEWS.md, the one for users.
    spesa_cambiamenti(${PROJECT_SOURCE_DIR}/NEWS.md deb "${SPESA_MAINTAINER}" ${spesa_generati}/changelog)
    add_custom_command(OUTPUT ${spesa_generati}/changelog.gz
        COMMAND ${SPESA_GZIP} -9n -c ${spesa_generati}/changelog > ${spesa_generati}/changelog.gz
        DEPENDS ${spesa_generati}/changelog VERBATIM)
    add_custom_target(spesa_documentazione ALL DEPENDS ${spesa_manuali} ${spesa_generati}/changelog.gz)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${spesa_generati}/copyright @ONLY)
    install(FILES ${spesa_generati}/changelog.gz ${spesa_generati}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/spesa COMPONENT debian EXCLUDE_FROM_ALL)
    # lintian's overrides for what a static program is, that of this build
    # alone: an override that matches nothing is a finding of its own.
    if(SPESA_STATIC AND SPESA_STATIC_PIE)
        set(spesa_override_lintian "spesa: shared-library-lacks-prerequisites [usr/bin/spesa]")
    elseif(SPESA_STATIC)
        set(spesa_override_lintian "spesa: statically-linked-binary [usr/bin/spesa]")
    endif()
    if(SPESA_STATIC)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/lintian-overrides.in ${spesa_generati}/lintian-overrides @ONLY)
        install(FILES ${spesa_generati}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME spesa COMPONENT debian EXCLUDE_FROM_ALL)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS.md
        DESTINATION . COMPONENT documenti EXCLUDE_FROM_ALL)
    # The RPM: the licence where Fedora and openSUSE keep licences, and the
    # changelog in the package's header.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/spesa COMPONENT rpm EXCLUDE_FROM_ALL)
    spesa_cambiamenti(${PROJECT_SOURCE_DIR}/NEWS.md rpm "${SPESA_MAINTAINER}" ${spesa_generati}/rpm-changelog)
else()
    # Text files a Windows user opens with a double click: .txt, CRLF. The
    # manual pages, rendered by the machine's groff, are the user's guide.
    find_program(SPESA_GROFF groff REQUIRED)
    set(spesa_testi)
    foreach(lingua en it)
        set(testo ${spesa_generati}/spesa-${lingua}.txt)
        add_custom_command(OUTPUT ${testo}
            COMMAND ${CMAKE_COMMAND} -DPAGINA=${spesa_generati}/${lingua}/spesa.1 -DTESTO=${testo}
                -DGROFF=${SPESA_GROFF} -P ${PROJECT_SOURCE_DIR}/cmake/manuale_in_testo.cmake
            DEPENDS ${spesa_generati}/${lingua}/spesa.1 ${PROJECT_SOURCE_DIR}/cmake/manuale_in_testo.cmake VERBATIM)
        list(APPEND spesa_testi ${testo})
    endforeach()
    add_custom_target(spesa_documentazione ALL DEPENDS ${spesa_testi})
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${spesa_generati}/LICENSE.txt NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/NEWS.md ${spesa_generati}/NEWS.txt NEWLINE_STYLE CRLF)
    install(FILES ${spesa_testi} ${spesa_generati}/LICENSE.txt ${spesa_generati}/NEWS.txt
        DESTINATION . COMPONENT documenti EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME spesa)
set(CPACK_PACKAGE_VENDOR "the spesa authors")
set(CPACK_PACKAGE_CONTACT "${SPESA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "total one shopping trip and look up a price, in Italian")
set(CPACK_PACKAGE_DESCRIPTION
    "spesa is a small interactive console program. It asks, in Italian, for the\n\
products bought and the price of each until the word * is typed, prints the\n\
total in single precision, then prints the price of every product with a\n\
name typed for the lookup. It holds at most ${spesa_capienza} products, reads prices\n\
exactly as typed and writes numbers with six significant digits.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SPESA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
set(CPACK_RPM_PACKAGE_SUMMARY "Total one shopping trip and look up a price, in Italian")
# The folders that the system's own packages own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1 /usr/share/man/it
    /usr/share/man/it/man1 /usr/share/licenses)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${spesa_generati}/rpm-changelog)
# A static program needs nothing installed, and provides no library.
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
# The same bytes wherever the same commit is built: the build's host and time
# in the header are fixed, every file's time is clamped to SOURCE_DATE_EPOCH,
# and rpmbuild's own steps after the install (its strip, for this machine's
# processor only, and the debug package), which CPack's strip does already,
# are left out.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${SPESA_MAINTAINER}
%define _buildhost spesa
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define debug_package %{nil}
%define __os_install_post %{nil}")
# The processor, as RPM names it.
set(SPESA_ARCHITETTURA_RPM "" CACHE STRING "RPM architecture of the package, when cross-compiling")
if(SPESA_ARCHITETTURA_RPM)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${SPESA_ARCHITETTURA_RPM})
endif()
# A cross build names the Debian architecture it builds for (the presets do);
# otherwise cpack asks dpkg for this machine's.
set(SPESA_ARCHITETTURA_DEB "" CACHE STRING "Debian architecture of the package, when cross-compiling")
if(SPESA_ARCHITETTURA_DEB)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SPESA_ARCHITETTURA_DEB})
endif()
# The processor in an archive's name: as uname -m says it, but for 32-bit
# ARM, whose users know it by its Debian name.
if(SPESA_ARCHITETTURA_DEB STREQUAL "armhf")
    set(spesa_processore_archivio armhf)
else()
    set(spesa_processore_archivio ${CMAKE_SYSTEM_PROCESSOR})
endif()
if(WIN32)
    set(CPACK_PACKAGE_FILE_NAME spesa-${PROJECT_VERSION}-windows-${spesa_processore_archivio})
else()
    set(CPACK_PACKAGE_FILE_NAME spesa-${PROJECT_VERSION}-linux-${spesa_processore_archivio})
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generatori.cmake)
include(CPack)
