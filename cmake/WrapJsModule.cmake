# Wraps a UMD script as an ES module the program's JavaScript engine can import:
# cmake -DIN=<umd.js> -DTAIL=<our lines> -DOUT=<module.mjs> -P WrapJsModule.cmake
file(READ ${IN} _library)
file(READ ${TAIL} _tail)
file(WRITE ${OUT} "var module = { exports: {} };\nvar exports = module.exports;\n")
file(APPEND ${OUT} "${_library}\n")
file(APPEND ${OUT} "${_tail}")
