# Read by CTest after the test executables' discovery. The tests that drive
# real windows through the X server and a window manager, and open menus
# there, run apart from the other tests: beside dozens of them windows are
# placed and focused late, and a click or a menu can come before its window
# is ready. Each has its own X server and window manager, so two of them can
# share the machine (the test command runs them two at a time).
set(brindlex_run_alone
    "^(NewUserWindow|RealAudioClickThrough|LandingTourClickThrough|EasyTourClickThrough|EditorTourClickThrough|MenuClickThrough|PreferencesClickThrough|ScanClickThrough|QuarantineClickThrough|AutosamplerClickThrough|AutosamplerLooksClickThrough|FakeDevicesClickThrough|ThemeClickThrough|ProfileResultClickThrough|TargetPopupRepaint|X11StillWindowNotices|ImportRefusalClickThrough|DamagedSettingsClickThrough|DamagedFolderStartup|PluginLoadStateClickThrough|SaveResultClickThrough)\\.")
# They carry the label "real_window": the test command runs them apart and
# once more when they fail, as the window manager now and then leaves a
# window at a size the program did not ask for.
foreach(label IN ITEMS application editor)
    foreach(test IN LISTS test_${label}_TESTS)
        if(test MATCHES "${brindlex_run_alone}")
            set_tests_properties("${test}" PROPERTIES LABELS "${label};real_window")
            # The panel's layout-table walks go through two dozen states,
            # a plug-in scan and load among them.
            if(test MATCHES "^AutosamplerLooksClickThrough\\.TheLayoutTable")
                set_tests_properties("${test}" PROPERTIES TIMEOUT 600)
            endif()
        endif()
    endforeach()
endforeach()
