# SPDX-License-Identifier: GPL-3.0-or-later
# pendrel_man_page(<page.1.in>): the man page made with the version and the release's date, then
# compressed as Debian installs man pages (gzip -9n: best compression, no name or time stamp in
# the header, so that the same page gives the same bytes), and installed into section 1.
function(pendrel_man_page source)
    get_filename_component(page ${source} NAME_WLE)
    set(made ${CMAKE_CURRENT_BINARY_DIR}/${page})
    configure_file(${source} ${made} @ONLY)
    add_custom_command(OUTPUT ${made}.gz
        COMMAND gzip -9nkf ${made}
        DEPENDS ${made}
        COMMENT "Compressing the man page ${page}"
        VERBATIM)
    add_custom_target(man_${page} ALL DEPENDS ${made}.gz)
    install(FILES ${made}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
