# Tests of the engine parts that keep their memory in the program's own settings key.
# Under Wine every program of the prefix shares that key, so these run alone there.
skellivar_test(engine_saved_settings_test
  SOURCES output_folder_test.cpp completion_options_test.cpp
  POSIX saved_settings_sandbox_posix.cpp
  WIN32 saved_settings_sandbox_win32.cpp
  DEPS skellivar_app)
if(WIN32)
  set_tests_properties(engine_saved_settings_test PROPERTIES RUN_SERIAL TRUE)
endif()
