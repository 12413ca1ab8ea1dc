# Windows tests of the mailers, run under Wine. The doubles of MAPI32.DLL
# and the Tessmar host live in this test folder, never in bin/.
enable_language(ASM)

function(mapi_double kind)
    set(target mailers_mapi_double_${kind})
    add_library(${target} SHARED win/mapi_double_events.cpp ${ARGN} win/mapi_double_${kind}.def)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME MAPI32 PREFIX "" SUFFIX ".DLL"
        RUNTIME_OUTPUT_DIRECTORY ${here}/doubles/${kind}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/doubles-archive/${kind})
endfunction()
mapi_double(record win/mapi_double_send.cpp)
mapi_double(noentry)

add_executable(tessmar_host win/tessmar_host.cpp win/call_one_argument.S)
set_target_properties(tessmar_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${here})

set(doubles mailers_mapi_double_record mailers_mapi_double_noentry)
# Both compare the machine description with this process's own, so they
# take the registry lock, under which the Windows version is also changed.
mailers_test(mailers_orvendel_wine
    SOURCES win/orvendel_wine_test.cpp win/wine_support.cpp win/machine_description_text.cpp
    LIBS kit_machine_description kit_sysdesc_text_orvendel
    LOCKS wine_registry TIMEOUT 600)
add_dependencies(mailers_orvendel_wine orvendel ${doubles})
mailers_test(mailers_tessmar_wine
    SOURCES win/tessmar_wine_test.cpp win/wine_support.cpp win/machine_description_text.cpp
    LIBS kit_machine_description kit_sysdesc_text_tessmar
    LOCKS wine_registry TIMEOUT 600)
add_dependencies(mailers_tessmar_wine tessmar tessmar_host ${doubles})
mailers_test(mailers_resources_wine SOURCES win/resources_wine_test.cpp win/wine_support.cpp
    LIBS version shell32)
add_dependencies(mailers_resources_wine orvendel tessmar)
foreach(test mailers_orvendel_wine mailers_tessmar_wine mailers_resources_wine)
    target_include_directories(${test} PRIVATE win)
    target_link_libraries(${test} PRIVATE kit_temp_dir)
endforeach()

# Checks run on the build machine over the built files.
kit_script_test(NAME mailers_pe_facts
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win/check_pe.sh i686-w64-mingw32-objdump
            ${CMAKE_BINARY_DIR}/bin
    LABELS mailers)
kit_script_test(NAME mailers_no_mail_client_wine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win/check_no_mail_client.sh
            ${CMAKE_SOURCE_DIR}/tools/wine-run.sh ${CMAKE_BINARY_DIR}/bin ${here}
    LABELS mailers TIMEOUT 600 WINE)
kit_wine_desktop_lock(mailers_no_mail_client_wine)
