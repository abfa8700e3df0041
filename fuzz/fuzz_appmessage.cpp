// Requests from a second launcher process: any bytes parse or throw the JSON exception, and a parsed
// request survives being sent on again.
#include "FuzzSupport.h"
#include "app/ApplicationMessage.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ApplicationMessage message;
    try {
        message.parse(Fuzz::bytes(data, size));
    } catch (const Json::JsonException&) {
        return 0;
    }
    ApplicationMessage again;
    again.parse(message.serialize());
    FUZZ_CHECK(again.command == message.command, message.command);
    FUZZ_CHECK(again.args == message.args, QString::fromUtf8(message.serialize()));
    return 0;
}
