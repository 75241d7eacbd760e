# Turns data files into a C++ unit, run at build time (cmake -P): the bytes of each file in
# INPUTS (a "|"-separated list; a name ending in .gz is unpacked with gzip first) become an array,
# and FUNCTION(index) gives the index-th as a DrawingFontBytes, or an empty one past the last.
#   cmake -DINPUTS=a|b -DOUTPUT=out.cpp -DFUNCTION=DrawingBuiltInFonts::sans -DWHAT="..." -P this
foreach(variable INPUTS OUTPUT FUNCTION WHAT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "DrawingEmbedFiles.cmake needs -D${variable}=...")
  endif()
endforeach()

string(REPLACE "|" ";" INPUTS "${INPUTS}")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(arrays "")
set(entries "")
set(index 0)
foreach(input IN LISTS INPUTS)
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "${input} is missing: it is built into the library (${WHAT})")
  endif()
  set(file "${input}")
  if(input MATCHES "\\.gz$")
    set(file "${OUTPUT}.${index}.unpacked")
    execute_process(COMMAND gzip -dc "${input}" OUTPUT_FILE "${file}" RESULT_VARIABLE unpacked
                    ERROR_VARIABLE said)
    if(NOT unpacked EQUAL 0)
      message(FATAL_ERROR "gzip could not unpack ${input}: ${unpacked} ${said}")
    endif()
  endif()
  file(READ "${file}" hex HEX)
  if(NOT file STREQUAL input)
    file(REMOVE "${file}")
  endif()
  string(LENGTH "${hex}" length)
  if(length EQUAL 0)
    message(FATAL_ERROR "${input} is empty")
  endif()
  # 24 bytes a line, each as 0xNN.
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
         "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  get_filename_component(name "${input}" NAME)
  string(APPEND arrays "// ${name}\nconst unsigned char kBytes${index}[] = {\n${hex}\n};\n")
  string(APPEND entries "      {kBytes${index}, sizeof kBytes${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(text "// ${WHAT}: generated at build time from the files named below; not edited by hand.

#include <cstddef>

#include \"DrawingBuiltInFonts.h\"

namespace {

${arrays}
}  // namespace

DrawingFontBytes ${FUNCTION}(size_t index) {
  static const DrawingFontBytes files[] = {
${entries}  };
  return index < sizeof files / sizeof files[0] ? files[index] : DrawingFontBytes{};
}
")
file(WRITE "${OUTPUT}" "${text}")
