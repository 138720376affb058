# The sanitiser of comment HTML written by others: only allowed elements, attributes
# and link schemes come out, and a second pass changes nothing; the result is laid out
# and painted in a SafeTextDocument. Inputs up to 1 MiB.
set(_comment_html_sources
    ${CMAKE_SOURCE_DIR}/src/comments/commenthtmlsanitizer.cpp
    ${CMAKE_SOURCE_DIR}/src/kits/qgumbodocument.cpp)
tavo_fuzz_target(commenthtml
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/commenthtml_fuzz.cpp ${_comment_html_sources}
                         ${CMAKE_SOURCE_DIR}/src/comments/safetextdocument.cpp
                         ${CMAKE_SOURCE_DIR}/src/comments/commentselection.cpp
                 LIBS Qt5::Gui PkgConfig::GUMBO CORPUS_MAIN COMMENTHTML_FUZZ_CORPUS_MAIN TIMEOUT 240
                 MAX_LEN 1048576 ENV QT_QPA_PLATFORM=offscreen)
# The comment row builder over one comment's body, with the link table reading its rows.
tavo_fuzz_target(commentrows
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/commentrows_fuzz.cpp ${_comment_html_sources}
                         ${CMAKE_SOURCE_DIR}/src/comments/commentrowbuilder.cpp
                         ${CMAKE_SOURCE_DIR}/src/comments/commenthtmlpieces.cpp
                         ${CMAKE_SOURCE_DIR}/src/comments/commentitem.cpp
                         ${CMAKE_SOURCE_DIR}/src/comments/commentlink.cpp
                         ${CMAKE_SOURCE_DIR}/src/comments/safetextdocument.cpp
                         ${CMAKE_SOURCE_DIR}/src/model/comment.cpp
                         ${CMAKE_SOURCE_DIR}/src/model/commentfile.cpp
                         ${CMAKE_SOURCE_DIR}/src/model/entitybase.cpp
                         ${CMAKE_SOURCE_DIR}/src/model/entitycollection.cpp
                         ${CMAKE_SOURCE_DIR}/src/model/imagesource.cpp
                         ${CMAKE_SOURCE_DIR}/src/model/jsonread.cpp
                         ${CMAKE_SOURCE_DIR}/src/model/laterturn.cpp
                 LIBS Qt5::Gui PkgConfig::GUMBO CORPUS_MAIN COMMENTROWS_FUZZ_CORPUS_MAIN TIMEOUT 240
                 ENV QT_QPA_PLATFORM=offscreen)
