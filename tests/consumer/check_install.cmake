# Installs the build into a staging prefix and uses it as a user would:
#   - a C program compiled with the flags pkg-config gives (PKG_CONFIG_PATH
#     pointing into the prefix, which was not the configured one);
#   - the same program built by a CMake project with find_package(Zorv);
#   - with JAVA set, a Java program run with only the installed zorv.jar on
#     its class path and no library path: the jar's own libzorv.so is used,
#     unpacked into the temporary folder and removed at exit.
# With EMULATOR set (a cross build), the C programs run under it.
file(REMOVE_RECURSE ${FOLDER})
set(prefix ${FOLDER}/prefix)
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file include/zorv.h include/zorv_version.h ${LIBDIR}/libzorv.so ${LIBDIR}/pkgconfig/zorv.pc
    ${LIBDIR}/cmake/Zorv/ZorvConfig.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# pkg-config, from the staging prefix.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs zorv)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
if(NOT "${flags}" MATCHES "-I${prefix}/[^;]*include" OR NOT "${flags}" MATCHES "-L${prefix}/")
  message(FATAL_ERROR "pkg-config does not point into the prefix: ${flags}")
endif()
run("compiling with pkg-config" ${C_COMPILER} ${SOURCE} ${flags} -Wl,-rpath,${prefix}/${LIBDIR}
  -o ${FOLDER}/with-pkg-config)
run("the pkg-config build" ${emulator} ${FOLDER}/with-pkg-config)

# find_package, from the staging prefix.
run("configuring with find_package" ${CMAKE_COMMAND} -S ${PROJECT} -B ${FOLDER}/find-package
  -DCMAKE_PREFIX_PATH=${prefix} -DCONSUMER_SOURCE=${SOURCE} -DCMAKE_C_COMPILER=${C_COMPILER}
  -DCMAKE_BUILD_RPATH=${prefix}/${LIBDIR} -DEXPECT_JAR=${EXPECT_JAR})
run("building with find_package" ${CMAKE_COMMAND} --build ${FOLDER}/find-package)
run("the find_package build" ${emulator} ${FOLDER}/find-package/consumer)
if(EXPECT_JAR AND NOT EXISTS ${prefix}/${DATADIR}/java/zorv.jar)
  message(FATAL_ERROR "the jar was not installed in ${DATADIR}/java")
endif()

if(NOT JAVA)
  return()
endif()
set(jar ${prefix}/${DATADIR}/java/zorv.jar)
if(NOT EXISTS ${jar})
  message(FATAL_ERROR "the jar was not installed in ${DATADIR}/java")
endif()
# The jar carries its library stripped: no symbol table, no debug
# information, the dynamic symbols all there (the Java program below loads it).
file(MAKE_DIRECTORY ${FOLDER}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${jar} WORKING_DIRECTORY ${FOLDER}/unpacked RESULT_VARIABLE status)
set(bundled ${FOLDER}/unpacked/com/quillorn/pelk/native/linux-x86_64/libzorv.so)
if(NOT status EQUAL 0 OR NOT EXISTS ${bundled})
  message(FATAL_ERROR "the jar holds no library for linux-x86_64")
endif()
if(READELF)
  run("reading the jar's library" ${READELF} -S -W ${bundled})
  if(out MATCHES "\\.symtab|\\.debug_")
    message(FATAL_ERROR "the jar's library is not stripped:\n${out}")
  endif()
  run("reading the installed library" ${READELF} -S -W ${prefix}/${LIBDIR}/libzorv.so)
  if(NOT out MATCHES "\\.symtab")
    message(FATAL_ERROR "the installed library lost its symbol table:\n${out}")
  endif()
endif()
file(MAKE_DIRECTORY ${FOLDER}/classes ${FOLDER}/tmp)
run("compiling the Java program" ${JAVAC} -cp ${jar} -d ${FOLDER}/classes ${JAVA_SOURCE})
unset(ENV{LD_LIBRARY_PATH})
run("the Java program" ${JAVA} -Djava.io.tmpdir=${FOLDER}/tmp -cp ${jar}:${FOLDER}/classes InstalledJar)
if(NOT out MATCHES "version ${VERSION}\n")
  message(FATAL_ERROR "unexpected output:\n${out}")
endif()
if(NOT out MATCHES "mapped ${FOLDER}/tmp/libzorv[^\n]*\\.so")
  message(FATAL_ERROR "the library was not the jar's own copy:\n${out}")
endif()
file(GLOB left ${FOLDER}/tmp/*)
if(left)
  message(FATAL_ERROR "left behind in the temporary folder: ${left}")
endif()
