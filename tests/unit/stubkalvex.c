// SPDX-License-Identifier: GPL-3.0-or-later
/* A stand-in link library for the binding tests; each build leaves out the entry point named
 * by OMIT_<name>, and the build with DESCRIBES_FAILURES adds kalvex_last_error. The port
 * "absent" never opens; it is /dev/ttyUSB7 and not plugged in. */
#include "kalvex/kalvex.h"

#include <string.h>

#ifndef OMIT_init_comm
static int32_t lastReason = KALVEX_REASON_NONE;

KALVEX_EXPORT int32_t init_comm(const char *port, int32_t baud, uint8_t parity)
{
    (void)baud;
    (void)parity;
    lastReason = strcmp(port, "absent") == 0 ? KALVEX_REASON_NO_DEVICE : KALVEX_REASON_NONE;
    return lastReason == KALVEX_REASON_NONE ? 0 : KALVEX_LINK_FAILURE;
}
#endif

#ifndef OMIT_invoke_modb
KALVEX_EXPORT int32_t invoke_modb(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                                  uint16_t *data)
{
    (void)station;
    (void)function;
    (void)first;
    (void)count;
    (void)data;
    return KALVEX_NO_ANSWER;
}
#endif

#ifndef OMIT_EnumParameters
KALVEX_EXPORT int32_t EnumParameters(void)
{
    return 0;
}
#endif

#ifndef OMIT_Send_And_Receive
KALVEX_EXPORT int32_t Send_And_Receive(const uint8_t *request, int32_t requestLength,
                                       uint8_t *reply, int32_t replyCapacity)
{
    (void)request;
    (void)requestLength;
    (void)reply;
    (void)replyCapacity;
    return -1;
}
#endif

#ifndef OMIT_SetTout
KALVEX_EXPORT void SetTout(int32_t timeout)
{
    (void)timeout;
}
#endif

#ifdef DESCRIBES_FAILURES
KALVEX_EXPORT int32_t kalvex_last_error(KalvexFailure *failure)
{
    if (failure) {
        memset(failure, 0, sizeof *failure);
        failure->reason = lastReason;
        if (lastReason != KALVEX_REASON_NONE) {
            failure->osError = 2;
            strcpy(failure->device, "/dev/ttyUSB7");
        }
    }
    return lastReason;
}
#endif
