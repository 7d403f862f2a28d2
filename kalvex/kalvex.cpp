// The five entry points of the link library over one libmodbus RTU context.
#include "kalvex/kalvex.h"

#include "portname.h"
#include "resultcode.h"
#include "serialline.h"

#include <algorithm>
#include <cerrno>
#include <modbus.h>
#include <type_traits>

extern "C" {
KALVEX_EXPORT int32_t KALVEX_CALL init_comm(const char *port, int32_t baud, uint8_t parity);
KALVEX_EXPORT int32_t KALVEX_CALL invoke_modb(uint8_t station, uint8_t function, uint16_t first,
                                              uint16_t count, uint16_t *data);
KALVEX_EXPORT int32_t KALVEX_CALL EnumParameters(void);
KALVEX_EXPORT int32_t KALVEX_CALL Send_And_Receive(const uint8_t *request, int32_t requestLength,
                                                   uint8_t *reply, int32_t replyCapacity);
KALVEX_EXPORT void KALVEX_CALL SetTout(int32_t timeout);
}

static_assert(std::is_same_v<decltype(&init_comm), init_comm_fn>);
static_assert(std::is_same_v<decltype(&invoke_modb), invoke_modb_fn>);
static_assert(std::is_same_v<decltype(&EnumParameters), EnumParameters_fn>);
static_assert(std::is_same_v<decltype(&Send_And_Receive), Send_And_Receive_fn>);
static_assert(std::is_same_v<decltype(&SetTout), SetTout_fn>);

namespace {

constexpr uint8_t readHoldingRegisters = 3;
constexpr uint8_t writeMultipleRegisters = 16;
constexpr uint8_t firstStation = 1;
constexpr uint8_t lastStation = 247;
// Longer than the pauses a USB adapter leaves inside one reply (its latency timer, ~16 ms),
// short enough that a reply cut off half-way fails soon.
constexpr uint32_t byteTimeoutUs = 50'000;

struct PortState
{
    modbus_t *line = nullptr;
    int32_t timeoutMs = 500;
    // Set by a failed transaction: a late or broken reply may still sit in the input.
    bool flushBeforeNext = false;
};

PortState state;

void applyTimeouts()
{
    const auto ms = static_cast<uint32_t>(state.timeoutMs);
    modbus_set_response_timeout(state.line, ms / 1000, (ms % 1000) * 1000);
    modbus_set_byte_timeout(state.line, 0, byteTimeoutUs);
}

void closePort()
{
    kalvex::closeSerialLine(state.line);
    state.line = nullptr;
    state.flushBeforeNext = false;
}

int32_t transact(uint8_t function, uint16_t first, uint16_t count, uint16_t *data)
{
    if (function == readHoldingRegisters) {
        // The caller's array sees nothing unless the whole reply was good.
        uint16_t received[MODBUS_MAX_READ_REGISTERS];
        const int rc = modbus_read_registers(state.line, first, count, received);
        if (rc == count)
            std::copy_n(received, count, data);
        return rc;
    }
    return modbus_write_registers(state.line, first, count, data);
}

} // namespace

int32_t KALVEX_CALL init_comm(const char *port, int32_t baud, uint8_t parity)
{
    closePort();
    try {
        const auto device = kalvex::devicePathForPort(port);
        const auto parityLetter = kalvex::parityForIndex(parity);
        if (!device || !parityLetter || baud <= 0)
            return KALVEX_INVALID_REQUEST;
        state.line = kalvex::openSerialLine(*device, baud, *parityLetter);
    } catch (...) {
        return KALVEX_LINK_FAILURE;
    }
    if (!state.line)
        return KALVEX_LINK_FAILURE;
    applyTimeouts();
    return 0;
}

int32_t KALVEX_CALL invoke_modb(uint8_t station, uint8_t function, uint16_t first, uint16_t count,
                                uint16_t *data)
{
    if (function != readHoldingRegisters && function != writeMultipleRegisters)
        return KALVEX_UNSUPPORTED_FUNCTION;
    const int frameLimit
        = function == readHoldingRegisters ? MODBUS_MAX_READ_REGISTERS : MODBUS_MAX_WRITE_REGISTERS;
    if (count > frameLimit)
        return KALVEX_BUFFER_TOO_SMALL;
    if (station < firstStation || station > lastStation || count == 0 || !data)
        return KALVEX_INVALID_REQUEST;
    if (!state.line)
        return KALVEX_PORT_NOT_OPEN;
    if (state.flushBeforeNext) {
        modbus_flush(state.line);
        state.flushBeforeNext = false;
    }
    modbus_set_slave(state.line, station);
    const int rc = transact(function, first, count, data);
    if (rc == count)
        return 0;
    state.flushBeforeNext = true;
    return rc < 0 ? kalvex::resultCodeForError(errno) : KALVEX_BAD_REPLY;
}

int32_t KALVEX_CALL EnumParameters(void)
{
    return 0;
}

int32_t KALVEX_CALL Send_And_Receive(const uint8_t *, int32_t, uint8_t *, int32_t)
{
    return -1;
}

void KALVEX_CALL SetTout(int32_t timeout)
{
    if (timeout <= 0)
        return;
    state.timeoutMs = timeout;
    if (state.line)
        applyTimeouts();
}
