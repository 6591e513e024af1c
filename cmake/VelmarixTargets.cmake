# What every target of ours shares, per target rather than globally.

# The warnings each of our targets is built with, per compiler.
add_library(velmarix_warnings INTERFACE)
target_compile_options(velmarix_warnings INTERFACE
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU,Clang,AppleClang>>:-Wall -Wextra -Wpedantic>
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:MSVC>>:/W4 /permissive->)

# velmarix_warnings(TARGET...) builds the targets with our warnings.
function(velmarix_warnings)
    foreach(target IN LISTS ARGN)
        target_link_libraries(${target} PRIVATE velmarix_warnings)
    endforeach()
endfunction()

# velmarix_include_root(TARGET NAME) lets those who link TARGET include its headers as
# "NAME/header.h" and see nothing else of src/: the include root holds one entry, a link to
# this folder.
function(velmarix_include_root target name)
    set(root ${CMAKE_CURRENT_BINARY_DIR}/include-root)
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
        # No right to make links (Windows without developer mode): a copy of the headers, made
        # again at each configure.
        file(REMOVE_RECURSE ${root}/${name})
        file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/ DESTINATION ${root}/${name}
             FILES_MATCHING PATTERN "*.h")
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
