# The drawing workbook, the templates and the device tables, read by openpyxl and
# converted by LibreOffice (native build only; included from cli/CMakeLists.txt).
set(_dir ${CMAKE_SOURCE_DIR}/tests/exports_xlsx)
add_test(NAME exports_xlsx_openpyxl
  COMMAND /usr/bin/python3 ${_dir}/check_workbooks.py $<TARGET_FILE:velmora>)
set_tests_properties(exports_xlsx_openpyxl PROPERTIES TIMEOUT 180)
find_program(VELMORA_SOFFICE soffice)
if(VELMORA_SOFFICE)
  add_test(NAME exports_xlsx_libreoffice_pdf
    COMMAND ${_dir}/libreoffice_pdf.sh $<TARGET_FILE:velmora> ${CMAKE_BINARY_DIR}/test-output/exports_xlsx)
  set_tests_properties(exports_xlsx_libreoffice_pdf PROPERTIES TIMEOUT 240)
endif()
