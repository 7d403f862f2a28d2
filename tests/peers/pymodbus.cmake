# SPDX-License-Identifier: GPL-3.0-or-later
# libkalvex as the master of pymodbus (Debian python3-pymodbus), over a socat pty pair.
vk_add_test(tst_kalvex_pymodbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pymodbus/tst_kalvex_pymodbus.cpp
  LIBS e2esupport
  LABELS peers
  TIMEOUT 60)
target_compile_definitions(tst_kalvex_pymodbus PRIVATE
  PYMODBUS_SLAVE_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/pymodbus/slave.py")
