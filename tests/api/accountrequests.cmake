tavo_test(tst_accountrequests SOURCES tst_accountrequests.cpp apitestutil.cpp apitestutil.h LIBS tavo_api
  LABELS api TIMEOUT 60)
