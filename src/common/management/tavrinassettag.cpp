// The asset tag kept by the BIOS replaceable-unit interface, reached through the
// management processor on machines whose SMBIOS says the BIOS supports it.
#include <cstring>

#include "common/foundation/debuglog.h"
#include "common/foundation/xmlobject.h"
#include "common/management/tavrininterface.h"
#include "common/smbios/smbiosdocument.h"
#include "common/smbios/smbiosromfeatures.h"
#include "interfaces/kvapguards.h"

namespace {

using namespace kvap;

// Fills the fields that the write, read and lock commands have in common; only the function code
// tells them apart. It is a template because the lock command uses another request type with the
// same header fields.
template <typename Request>
void FillAssetRequest(Request& request, std::uint32_t function)
{
    request.SetSequence(NextSequence());
    request.template Set<assettag::Signature>(kAssetTagSignature);
    request.template Set<assettag::Word16>(1);
    request.template Set<assettag::Word24>(4);
    request.template Set<assettag::Function>(function);
    request.template Set<assettag::Word36>(1);
}

// The tag text of a field, at most its 36 bytes.
std::string TagText(const std::uint8_t* field)
{
    // The length is bounded by the field, so a tag that fills all 36 bytes without a terminating
    // zero is still read without running past it.
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, assettag::kTagSize));
}

}  // namespace

bool TavrinInterface::IsWovaSupported()
{
    return ReadRomFeatureSupport(GetSmbiosDocument()).wOva;
}

bool TavrinInterface::IsUefiBootSupported()
{
    // Either flag is enough: UEFI boot alone, or UEFI beside legacy boot.
    const RomFeatureSupport features = ReadRomFeatureSupport(GetSmbiosDocument());
    return features.uefiBootOnly || features.bothUefiLegacyBoot;
}

// `logDetail` writes the command's own line, after the reply's fields and before an error's text.
template <typename Reply, typename Request, typename LogDetail>
bool TavrinInterface::AssetTagExchange(Reply& reply, Request& request, const char* unknownLabel, LogDetail&& logDetail)
{
    // A failed exchange ends here, before any field of the reply is logged or judged. The sequence
    // numbers are compared only to add a hint to the log.
    if (SendKVAPPacket(reply, request) != 0) {
        LogMessage(" TavrinInterface::ReadAssetTagThrough_wOVA, error in SendKVAPPacket!\n");
        if (reply.sequence() != request.sequence())
            LogMessage("Sequence mismatch!");
        return false;
    }
    LogMessage("  Return Data\n    Command: 0x%x\n    Error Code: 0x%x\n", reply.command(),
               static_cast<std::uint32_t>(reply.template Get<assettag::ErrorCode>()));
    LogMessage(
        "    FeatureSupported: 0x%x\n    RevisionSupported: 0x%x\n    FunctionSupported: 0x%x\n"
        "    FunctionRevisionSupported: 0x%x\n    FunctionSuccessful: 0x%x\n",
        reply.template Get<assettag::FeatureSupported>(), reply.template Get<assettag::RevisionSupported>(),
        reply.template Get<assettag::FunctionSupported>(), reply.template Get<assettag::FunctionRevisionSupported>(),
        reply.template Get<assettag::FunctionSuccessful>());
    // Runs before the error code is judged, so the tag or lock line is logged for a refused
    // command too.
    logDetail();
    const std::int32_t code = reply.template Get<assettag::ErrorCode>();
    if (code != 0) {
        // A code without a known text gives null and is logged as a number after the caller's
        // label.
        if (const char* text = AssetTagStatusText(code))
            LogMessage("%s", text);
        else
            LogMessage("%s: %x\n", unknownLabel, static_cast<std::uint32_t>(code));
        return false;
    }
    // An error code of zero is not enough: feature, function and success flags must each be
    // exactly 1. The two revision flags are logged but do not affect the result.
    return reply.template Get<assettag::FeatureSupported>() == 1 &&
           reply.template Get<assettag::FunctionSupported>() == 1 &&
           reply.template Get<assettag::FunctionSuccessful>() == 1;
}

bool TavrinInterface::WriteAssetTagThrough_wOVA(const std::string& tag)
{
    // Both firmware checks come before the packet is built, so an unsupported machine gets false
    // without any exchange. The read and lock methods begin the same way.
    if (!IsWovaSupported() || !IsUefiBootSupported())
        return false;
    AssetTagRequest request(kAssetTag);
    FillAssetRequest(request, assettag::kWriteTag);
    // The field keeps its terminating zero: a longer tag is cut to 35 characters.
    std::memcpy(request.Area<assettag::kRequestTag, assettag::kTagSize>(), tag.data(),
                std::min(tag.size(), assettag::kTagSize - 1));
    AssetTagReply reply;
    // The logged tag is taken from the request, so it shows the text as sent, after any cut, and
    // not an echo from the BIOS.
    return AssetTagExchange(reply, request, "Unknown Error", [&] {
        LogMessage("    AssetTagWritten: %s\n",
                   TagText(request.Area<assettag::kRequestTag, assettag::kTagSize>()).c_str());
    });
}

bool TavrinInterface::ReadAssetTagThrough_wOVA(std::string& tag)
{
    if (!IsWovaSupported() || !IsUefiBootSupported())
        return false;
    AssetTagRequest request(kAssetTag);
    FillAssetRequest(request, assettag::kReadTag);
    AssetTagReply reply;
    const bool done = AssetTagExchange(reply, request, "Unknow Error", [&] {
        LogMessage("    AssetTag read: %s\n", TagText(reply.Area<assettag::kReplyTag, assettag::kTagSize>()).c_str());
    });
    // The caller's string is replaced only on full success; on a failure it keeps what it held.
    if (done)
        tag = TagText(reply.Area<assettag::kReplyTag, assettag::kTagSize>());
    return done;
}

bool TavrinInterface::LockAssetTagThrough_wOVA(std::uint32_t lock)
{
    if (!IsWovaSupported() || !IsUefiBootSupported())
        return false;
    // The lock goes out under the same command as the tag, with its own function code and record
    // types. The lock value is passed on unchanged and not checked here.
    AssetLockRequest request(kAssetTag);
    FillAssetRequest(request, assettag::kLock);
    request.Set<assettag::RequestLock>(lock);
    AssetLockReply reply;
    // The lock state logged is the one in the reply, not the one asked for.
    return AssetTagExchange(reply, request, "Unknow Error",
                            [&] { LogMessage("    AssetTagLock: 0x%x\n", reply.Get<assettag::ReplyLock>()); });
}
