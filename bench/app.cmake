# The main window: opening the 20,000-item quotation in the window against the core's open, and
# the program's start-up against a minimal Qt Widgets program, both as whole processes.
prendal_bench(bench_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_app.cpp
              LIBS prendal_app)
add_executable(bench_app_inicio ${CMAKE_CURRENT_LIST_DIR}/bench_app_inicio.cpp)
# Linked as the program is: the report engine stays in its module until the first print.
target_link_libraries(bench_app_inicio PRIVATE prendal_app_programa)
add_executable(bench_app_minimo ${CMAKE_CURRENT_LIST_DIR}/bench_app_minimo.cpp)
target_link_libraries(bench_app_minimo PRIVATE Qt6::Widgets)
target_compile_definitions(bench_app PRIVATE
    BENCH_INICIO="$<TARGET_FILE:bench_app_inicio>" BENCH_MINIMO="$<TARGET_FILE:bench_app_minimo>")
add_dependencies(bench_app bench_app_inicio bench_app_minimo)
