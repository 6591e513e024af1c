# Makes velmarix-cli's manual page: the template with the COMMANDS section the tool itself
# lists (velmarix-cli --commands), so every command is documented as the tool knows it.
#   cmake -DCLI=... -DTEMPLATE=... -DOUTPUT=... -DVERSION=... -P ManPage.cmake
cmake_minimum_required(VERSION 3.25) # keeps the empty fields of the table
execute_process(COMMAND ${CLI} --commands OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${CLI} --commands failed: ${failed}")
endif()

# Text as roff shows it literally: backslashes, hyphens as minus signs, no leading control.
function(roff_text out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(commands "")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 synopsis)
    list(GET fields 2 summary)
    roff_text(name "${name}")
    roff_text(synopsis "${synopsis}")
    # The overview's summaries start in lower case; here each is a sentence.
    string(SUBSTRING "${summary}" 0 1 first)
    string(SUBSTRING "${summary}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    roff_text(summary "${first}${rest}")
    string(APPEND commands ".TP\n\\fB${name}\\fR ${synopsis}\n${summary}.\n")
endforeach()
string(REGEX REPLACE "\n$" "" VELMARIX_CLI_COMMANDS "${commands}")
set(VELMARIX_VERSION_TEXT "${VERSION}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
