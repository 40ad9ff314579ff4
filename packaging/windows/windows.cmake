# What the Windows folder holds beside the programs and their translations: the README and the
# licence text, as plain files a user can open with Notepad.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION . RENAME COPYRIGHT.txt)
