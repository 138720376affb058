tavo_test(tst_baseapi SOURCES tst_baseapi.cpp apitestutil.cpp apitestutil.h LIBS tavo_api
  LABELS api TIMEOUT 120)
tavo_test(tst_apitls SOURCES tst_apitls.cpp apitestutil.cpp apitestutil.h LIBS tavo_api
  LABELS api TIMEOUT 60)
tavo_test(tst_requeststate SOURCES tst_requeststate.cpp apitestutil.cpp apitestutil.h LIBS tavo_api
  LABELS api TIMEOUT 60)
tavo_test(tst_logredaction SOURCES tst_logredaction.cpp apitestutil.cpp apitestutil.h LIBS tavo_api
  LABELS api TIMEOUT 60)
