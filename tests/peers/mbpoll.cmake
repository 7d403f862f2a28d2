# SPDX-License-Identifier: GPL-3.0-or-later
# vk280-sim as the slave of mbpoll (Debian), an independent Modbus RTU master.
vk_add_test(tst_sim_mbpoll
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mbpoll/tst_sim_mbpoll.cpp
  LIBS e2esupport
  LABELS peers
  TIMEOUT 60)
