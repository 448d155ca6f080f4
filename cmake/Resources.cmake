# Compiles the files of resources/<type>/<id>.<ext> into the program: an
# assembler file pulls each file in with .incbin and a generated table maps
# (type, id) to its bytes (see platform/Resources.h). Files made by the build
# (the rendered art) are named the same way below GENERATED_ROOT and listed in
# GENERATED, since they do not exist yet when the build is configured. Folders
# named in SOURCE_DIRS hold sources of generated files and are not embedded.
function(orvane_embed_resources target root)
  cmake_parse_arguments(ARG "" "GENERATED_ROOT" "GENERATED;SOURCE_DIRS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/*/*)
  foreach(dir IN LISTS ARG_SOURCE_DIRS)
    list(FILTER files EXCLUDE REGEX "^${root}/${dir}/")
  endforeach()
  set(entries "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel ${root} ${file})
    list(APPEND entries "${rel}|${file}")
  endforeach()
  foreach(file IN LISTS ARG_GENERATED)
    file(RELATIVE_PATH rel ${ARG_GENERATED_ROOT} ${file})
    list(APPEND entries "${rel}|${file}")
  endforeach()
  set(asm "\t.section .rodata\n")
  set(decls "")
  set(rows "")
  set(index 0)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 rel)
    list(GET parts 1 file)
    if(NOT rel MATCHES "^([A-Za-z0-9_]+)/([0-9]+)(\\.[A-Za-z0-9]+)?$")
      continue()
    endif()
    set(type ${CMAKE_MATCH_1})
    set(id ${CMAKE_MATCH_2})
    string(APPEND asm "\t.global orvane_res_${index}\n\t.global orvane_res_${index}_end\n\t.balign 16\n"
                      "orvane_res_${index}:\n\t.incbin \"${file}\"\norvane_res_${index}_end:\n\t.byte 0\n")
    string(APPEND decls "extern \"C\" const unsigned char orvane_res_${index}[], orvane_res_${index}_end[];\n")
    string(APPEND rows "  {\"${type}\", ${id}, orvane_res_${index}, orvane_res_${index}_end},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND asm "\t.section .note.GNU-stack,\"\",@progbits\n")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(CONFIGURE OUTPUT ${out}/resources.S CONTENT "${asm}")
  file(CONFIGURE OUTPUT ${out}/resource_table.cpp CONTENT
"#include \"platform/ResourceTable.h\"\n${decls}\nnamespace orvane::platform {\nconst EmbeddedResource kEmbeddedResources[] = {\n${rows}  {nullptr, 0, nullptr, nullptr}};\n}\n")
  set_source_files_properties(${out}/resources.S PROPERTIES OBJECT_DEPENDS "${files};${ARG_GENERATED}")
  add_library(${target} STATIC ${out}/resources.S ${out}/resource_table.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Renders the art sources of `art_dir` to PNG below `out_root` with rsvg-convert:
#   <id>.svg       -> bitmap/<id>.png, flattened onto white (bitmaps are opaque),
#                     and bitmap2x/<id>.png at twice the size for HiDPI screens
#   icon-<id>.svg  -> icon/<id>.png, keeping its transparency
#   lib-*.svg      -> not rendered; shared parts the others reference
# Sets `out_var` to the PNG paths; every PNG depends on its source and on the
# shared parts.
function(orvane_render_art out_var art_dir out_root)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${art_dir}/*.svg)
  file(GLOB shared CONFIGURE_DEPENDS ${art_dir}/lib-*.svg)
  set(pngs "")
  foreach(svg IN LISTS sources)
    get_filename_component(name ${svg} NAME_WE)
    if(name MATCHES "^[0-9]+$")
      set(type bitmap)
      set(id ${name})
      set(background --background-color=white)
    elseif(name MATCHES "^icon-([0-9]+)$")
      set(type icon)
      set(id ${CMAKE_MATCH_1})
      set(background "")
    else()
      continue()
    endif()
    set(png ${out_root}/${type}/${id}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_root}/${type}
      COMMAND ${RSVG_CONVERT} ${background} -o ${png} ${svg}
      DEPENDS ${svg} ${shared}
      COMMENT "Rendering ${type} ${id}"
      VERBATIM)
    list(APPEND pngs ${png})
    if(type STREQUAL "bitmap")
      set(png2x ${out_root}/bitmap2x/${id}.png)
      add_custom_command(OUTPUT ${png2x}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_root}/bitmap2x
        COMMAND ${RSVG_CONVERT} ${background} --zoom=2 -o ${png2x} ${svg}
        DEPENDS ${svg} ${shared}
        COMMENT "Rendering bitmap ${id} at 2x"
        VERBATIM)
      list(APPEND pngs ${png2x})
    endif()
  endforeach()
  set(${out_var} ${pngs} PARENT_SCOPE)
endfunction()
