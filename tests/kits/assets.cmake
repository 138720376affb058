tavo_test(tst_assets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_assets.cpp
          LIBS tavo_kits ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
