# Tests that run with no other test beside them, read by ctest after the
# listing has defined them.
set_tests_properties("Gnome/WithIBus.EveryChordKeepsItsCtrlAndThePasteArrives/0" PROPERTIES RUN_SERIAL TRUE)
