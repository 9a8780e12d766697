# Warning and sanitizer settings shared by every target of the project.
add_library(warning_options INTERFACE)
target_compile_options(warning_options INTERFACE -Wall -Wextra -Wshadow -Wconversion)
if(GIFIMPORT_WERROR)
  target_compile_options(warning_options INTERFACE -Werror)
endif()

# Those settings and the include paths of every target but the decoding core, which
# sees only its own folder. The host header is included by its plain name, as an
# integrator includes it.
add_library(project_options INTERFACE)
target_link_libraries(project_options INTERFACE warning_options)
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)

# The module's own code: no C++ exceptions may cross the fault guard or the exports.
add_library(module_code_options INTERFACE)
target_compile_options(module_code_options INTERFACE -fno-exceptions -fno-rtti)

if(GIFIMPORT_SANITIZE)
  set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                     -fno-omit-frame-pointer)
  target_compile_options(warning_options INTERFACE ${SANITIZE_FLAGS})
  target_link_options(warning_options INTERFACE ${SANITIZE_FLAGS})
endif()
