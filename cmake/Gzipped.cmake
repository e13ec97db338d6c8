# SPDX-License-Identifier: GPL-3.0-or-later
# Files Debian installs compressed: man pages and the changelog.

# pendrel_install_gzipped(<made file> <folder>): installs <made file>.gz, compressed with gzip -9n
# (best compression, no name or time stamp in the header, so that the same text gives the same bytes).
function(pendrel_install_gzipped made destination)
    get_filename_component(name ${made} NAME)
    add_custom_command(OUTPUT ${made}.gz
        COMMAND gzip -9nkf ${made}
        DEPENDS ${made}
        COMMENT "Compressing ${name}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER "gzip_${name}" target)
    add_custom_target(${target} ALL DEPENDS ${made}.gz)
    install(FILES ${made}.gz DESTINATION ${destination})
endfunction()

# pendrel_man_page(<page.1.in>): the man page made with the version and the release's date, installed
# compressed into section 1.
function(pendrel_man_page source)
    get_filename_component(page ${source} NAME_WLE)
    configure_file(${source} ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
    pendrel_install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/${page} ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
