# The capture file stamp on real files, read back by pngcheck, exiftool and ffmpeg;
# as root it also mounts small tmpfs folders for a full and a read-only disk. Its many
# exiftool and ffmpeg runs take minutes beside other tests; the time-out only bounds a hang.
tavo_test(tst_filemetadata SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filemetadata.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 240 ENV QT_QPA_PLATFORM=offscreen)
