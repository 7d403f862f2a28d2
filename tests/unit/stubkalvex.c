/* A stand-in link library for the binding tests; each build leaves out the entry point named
 * by OMIT_<name>. */
#include "kalvex/kalvex.h"

#ifndef OMIT_init_comm
KALVEX_EXPORT int32_t init_comm(const char *port, int32_t baud, uint8_t parity)
{
    (void)port;
    (void)baud;
    (void)parity;
    return 0;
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
