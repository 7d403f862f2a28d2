# SPDX-License-Identifier: GPL-3.0-or-later
# The tool's version information, in one place for both systems: on Windows it becomes the
# executable's version resource (string table 041904E3, app/VK280_View.rc.in), on Linux the same
# strings are compiled in (platform/versionvalues.h.in). The About box reads them.
set(VK_PRODUCT_NAME "VK280_View")
set(VK_FILE_VERSION "${PROJECT_VERSION}")
set(VK_COPYRIGHT "© 2026 Разработчики VK280_View")
set(VK_AUTHOR "Разработчики VK280_View")
set(VK_COMMENTS "Сервисная программа модуля ввода-вывода VK (7)280")
