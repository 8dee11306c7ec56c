/*
 * Decides whose a file-system entry is by comparing the owner in its security descriptor with
 * stored SIDs. The constructor stores the process token's user and default-owner SIDs first and
 * records how many there are. SYSTEM and Administrators follow. owns() checks only the first
 * group, while ownsOrTrusts() checks the whole list.
 */
#include "platform/win32/Win32Owner.h"

#include "platform/win32/Win32Handle.h"

#include <aclapi.h>

#include <memory>

namespace belmarin {

namespace {

std::vector<BYTE> copyOf(PSID sid)
{
    if (!sid || !::IsValidSid(sid))
        return {};
    const DWORD length = ::GetLengthSid(sid);
    std::vector<BYTE> copy(length);
    return ::CopySid(length, copy.data(), sid) ? copy : std::vector<BYTE>{};
}

std::vector<BYTE> tokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD needed = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    // The first call fails on purpose and only reports the size. If no size comes back, or the
    // second call fails, no SID is returned.
    if (needed == 0 || !::GetTokenInformation(token, kind, buffer.data(), needed, &needed))
        return {};
    // TOKEN_USER and TOKEN_OWNER both start with the SID's address.
    if (kind == TokenUser)
        return copyOf(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid);
    // The SID lives inside `buffer`, which is freed on return, so a copy is made.
    return copyOf(reinterpret_cast<TOKEN_OWNER *>(buffer.data())->Owner);
}

std::vector<BYTE> wellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    // The buffer starts at the largest size a SID can have and is trimmed to the length
    // CreateWellKnownSid reports.
    DWORD length = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(length);
    if (!::CreateWellKnownSid(type, nullptr, sid.data(), &length))
        return {};
    sid.resize(length);
    return sid;
}

struct LocalFreer {
    void operator()(void *memory) const { ::LocalFree(memory); }
};

}  // namespace

Win32Account::Win32Account()
{
    HANDLE raw = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        const UniqueHandle token(raw);
        for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner})
            if (std::vector<BYTE> sid = tokenSid(token.get(), kind); !sid.empty())
                sids_.push_back(std::move(sid));
    }
    // This counts only the token SIDs actually read. If the token cannot be opened it is 0, and
    // owns() then always answers false.
    ownSids_ = sids_.size();
    for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid})
        if (std::vector<BYTE> sid = wellKnownSid(type); !sid.empty())
            sids_.push_back(std::move(sid));
}

bool Win32Account::owns(HANDLE handle) const { return ownerIsOneOf(handle, ownSids_); }

// Every stored SID is compared, the well-known ones included.
bool Win32Account::ownsOrTrusts(HANDLE handle) const { return ownerIsOneOf(handle, sids_.size()); }

bool Win32Account::ownerIsOneOf(HANDLE handle, std::size_t count) const
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &raw) != ERROR_SUCCESS)
        return false;
    // The owner SID points into `raw`, so the descriptor is freed only after the comparisons.
    const std::unique_ptr<void, LocalFreer> descriptor(raw);
    if (!owner || !::IsValidSid(owner))
        return false;
    // Only the first `count` SIDs are compared, which is how owns() and ownsOrTrusts() share this
    // code.
    for (std::size_t i = 0; i < count; ++i)
        if (::EqualSid(owner, const_cast<BYTE *>(sids_[i].data())))
            return true;
    return false;
}

}  // namespace belmarin
