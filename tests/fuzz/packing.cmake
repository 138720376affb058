# Stored-value unpacking.
tavo_fuzz_target(packing SOURCES ${CMAKE_CURRENT_LIST_DIR}/packing_fuzz.cpp LIBS tavo_app
                 CORPUS_MAIN PACKING_FUZZ_CORPUS_MAIN)
