# Read by CTest after the test executables' discovery. The tests that drive
# real windows through the X server and a window manager, and open menus
# there, run alone: beside dozens of other tests windows are placed and
# focused late, and a click or a menu can come before its window is ready.
set(brindlex_run_alone
    "^(NewUserWindow|MenuClickThrough|ScanClickThrough|QuarantineClickThrough|TargetPopupRepaint|X11StillWindowNotices)\\.")
foreach(list IN ITEMS test_app_TESTS test_editor_TESTS)
    foreach(test IN LISTS ${list})
        if(test MATCHES "${brindlex_run_alone}")
            set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
        endif()
    endforeach()
endforeach()
