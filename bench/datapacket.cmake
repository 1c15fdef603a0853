prendal_bench(bench_datapacket
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_datapacket.cpp
                      ${CMAKE_SOURCE_DIR}/tests/datapacket/quotation_fixture.cpp
              LIBS prendal_datapacket PkgConfig::PUGIXML)
target_include_directories(bench_datapacket PRIVATE ${CMAKE_SOURCE_DIR}/tests/datapacket)
