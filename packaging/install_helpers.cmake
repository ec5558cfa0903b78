# Install rules shared by the programs: manual pages and bash completion.
include(GNUInstallDirs)

# Compresses SOURCE into the build tree as <name>.gz, as Debian ships
# documentation: maximum compression, no name or time stamp inside, so the
# package comes out the same from the same sources. The path of the result
# goes to OUT_VAR.
function(rivuva_gzip source out_var)
  get_filename_component(name "${source}" NAME)
  set(gz "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh "${source}" "${gz}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target("gzip_${name}" ALL DEPENDS "${gz}")
  set(${out_var} "${gz}" PARENT_SCOPE)
endfunction()

# Installs the manual page PAGE (a path like rivuva.1) into its section, as
# part of the install component COMPONENT (cli or gui).
function(rivuva_install_manual page component)
  get_filename_component(section "${page}" LAST_EXT)
  string(SUBSTRING "${section}" 1 -1 section)
  rivuva_gzip("${page}" gz)
  install(FILES "${gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}" COMPONENT ${component})
endfunction()

# Installs a bash completion file under the name of its command, where
# bash-completion loads it on first use; the command-line tools' component.
function(rivuva_install_completion file command)
  install(FILES "${file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
          RENAME "${command}" COMPONENT cli)
endfunction()
