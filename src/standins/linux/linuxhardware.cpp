/*
 * Reaches the machine's PCI configuration space, I/O ports and physical memory through Linux, and
 * turns failed system calls into errno values. Configuration and single memory accesses open their
 * file, do one transfer and release everything before they return. MapMemory is the exception: its
 * mapping outlives the call and is recorded in mappings_, under mapLock_, until UnmapMemory or the
 * destructor releases it.
 */
#include "standins/linux/linuxhardware.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/foundation/writablefile.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Selects the in/out versions of PortRead and PortWrite; elsewhere both answer ENOSYS.
#define PCITEST_HAVE_PORT_IO 1
#endif

namespace {

// Owns a descriptor and closes it on every way out of a function. A negative one is accepted and
// left alone, so callers can test it and still find open's errno.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Call this straight after the failure, before another call can change errno. The EIO fallback
// keeps a failure from being answered as 0, which means success.
uint32_t LastError()
{
    return errno != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EIO);
}

// A transfer that moved fewer bytes than asked is refused as a whole.
uint32_t TransferResult(ssize_t moved, uint32_t length)
{
    if (moved < 0)
        return LastError();
    return static_cast<uint32_t>(moved) == length ? 0 : static_cast<uint32_t>(EIO);
}

long PageSize()
{
    static const long size = ::sysconf(_SC_PAGESIZE);
    return size;
}

// A mapping of the pages that cover [address, address + length) of a memory device.
class PhysicalWindow {
public:
    PhysicalWindow(int fd, uint64_t address, uint64_t length, int protection)
    {
        uint64_t page = static_cast<uint64_t>(PageSize());
        // mmap needs a page-aligned offset. With 4096-byte pages, address 0xFED00010 and length 4
        // give start_ 0xFED00000, size_ 0x14 and offset_ 0x10. The mask relies on the page size
        // being a power of two.
        start_ = address & ~(page - 1);
        size_ = static_cast<std::size_t>(address + length - start_);
        // MAP_SHARED makes writes reach the memory itself; a private mapping would keep them in a
        // copy.
        base_ = ::mmap(nullptr, size_, protection, MAP_SHARED, fd, static_cast<off_t>(start_));
        if (base_ == MAP_FAILED) {
            error_ = LastError();
            // Null, unlike MAP_FAILED, tells the destructor that there is nothing to unmap.
            base_ = nullptr;
        }
        offset_ = static_cast<std::size_t>(address - start_);
    }
    ~PhysicalWindow()
    {
        if (base_ != nullptr && !kept_)
            ::munmap(base_, size_);
    }
    PhysicalWindow(const PhysicalWindow&) = delete;
    PhysicalWindow& operator=(const PhysicalWindow&) = delete;

    uint32_t error() const { return error_; }
    // Meaningful only while error() is 0.
    uint8_t* at() const { return static_cast<uint8_t*>(base_) + offset_; }
    void* base() const { return base_; }
    std::size_t size() const { return size_; }
    // Leaves the mapping in place when the window goes; whoever calls this takes over the munmap.
    void Keep() { kept_ = true; }

private:
    uint64_t start_ = 0;
    std::size_t size_ = 0;
    std::size_t offset_ = 0;
    void* base_ = nullptr;
    uint32_t error_ = 0;
    bool kept_ = false;
};

// Device registers want one access of the exact width, never a byte-wise copy.
template <typename T>
void ExactAccess(volatile uint8_t* device, uint8_t* bytes, bool write)
{
    auto* p = reinterpret_cast<volatile T*>(reinterpret_cast<uintptr_t>(device));
    T value;
    if (write) {
        // memcpy on the caller's side, because bytes need not be aligned for T; only the device
        // side is accessed as a T.
        std::memcpy(&value, bytes, sizeof value);
        *p = value;
    } else {
        value = *p;
        std::memcpy(bytes, &value, sizeof value);
    }
}

// Lengths other than 2 and 4 go byte by byte in rising order, so 8 bytes become eight accesses of
// one byte.
void ExactCopy(volatile uint8_t* device, uint8_t* bytes, uint32_t length, bool write)
{
    if (length == 2)
        return ExactAccess<uint16_t>(device, bytes, write);
    if (length == 4)
        return ExactAccess<uint32_t>(device, bytes, write);
    for (uint32_t i = 0; i < length; ++i)
        ExactAccess<uint8_t>(device + i, bytes + i, write);
}

}  // namespace

LinuxHardware::LinuxHardware(std::string sysfsDevices, std::string memDevice)
    : sysfsDevices_(std::move(sysfsDevices)), memDevice_(std::move(memDevice))
{}

// Releases the mappings that were never unmapped; addresses handed out by MapMemory are dead from
// here on.
LinuxHardware::~LinuxHardware()
{
    for (auto& [mapped, window] : mappings_)
        ::munmap(window.first, window.second);
}

std::string LinuxHardware::ConfigPath(const PciAddress& at) const
{
    char name[32];
    // Bus 3, device 0x1f, function 2 in domain 0 gives "/0000:03:1f.2/config"; the fields' widths
    // keep the name well within 32 characters.
    std::snprintf(name, sizeof name, "/%04x:%02x:%02x.%x/config", at.domain, at.bus, at.device, at.function);
    return sysfsDevices_ + name;
}

uint32_t LinuxHardware::ConfigRead(const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length)
{
    FileDescriptor fd(::open(ConfigPath(at).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            return LastError();
        std::memset(out, 0xFF, length);
        return 0;
    }
    return TransferResult(::pread(fd.get(), out, length, offset), length);
}

uint32_t LinuxHardware::ConfigWrite(const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length)
{
    FileDescriptor fd(OpenForWriting(ConfigPath(at), O_WRONLY));
    if (fd.get() < 0)
        return errno == ENOENT ? 0 : LastError();
    return TransferResult(::pwrite(fd.get(), in, length, offset), length);
}

#ifdef PCITEST_HAVE_PORT_IO
uint32_t LinuxHardware::PortRead(uint32_t port, uint32_t width, uint32_t& value)
{
    // Linux grants port access per thread, so it is asked for at each access instead of once. The
    // grant covers width ports: width 2 at 0x70 takes in 0x70 and 0x71.
    if (::ioperm(port, width, 1) != 0)
        return LastError();
    auto p = static_cast<unsigned short>(port);
    // A width that is neither 1 nor 2 is taken as 4, so callers must have checked it, as
    // KernelDriverChannel does.
    value = width == 1 ? inb(p) : width == 2 ? inw(p) : inl(p);
    return 0;
}

uint32_t LinuxHardware::PortWrite(uint32_t port, uint32_t width, uint32_t value)
{
    if (::ioperm(port, width, 1) != 0)
        return LastError();
    auto p = static_cast<unsigned short>(port);
    // Narrow writes send the low bits: 0x1234 with width 1 puts out 0x34.
    if (width == 1)
        outb(static_cast<unsigned char>(value), p);
    else if (width == 2)
        outw(static_cast<unsigned short>(value), p);
    else
        outl(value, p);
    return 0;
}
#else
uint32_t LinuxHardware::PortRead(uint32_t, uint32_t, uint32_t&)
{
    return ENOSYS;
}
uint32_t LinuxHardware::PortWrite(uint32_t, uint32_t, uint32_t)
{
    return ENOSYS;
}
#endif

uint32_t LinuxHardware::MemoryAccess(uint64_t address, uint8_t* bytes, uint32_t length, bool write)
{
    // O_SYNC asks /dev/mem for an uncached mapping, so that accesses reach the device. A write
    // needs O_RDWR because a shared writable mapping requires a descriptor open for both.
    FileDescriptor fd(::open(memDevice_.c_str(), (write ? O_RDWR : O_RDONLY) | O_SYNC | O_CLOEXEC));
    if (fd.get() < 0)
        return LastError();
    PhysicalWindow window(fd.get(), address, length, write ? PROT_READ | PROT_WRITE : PROT_READ);
    if (window.error() != 0)
        return window.error();
    ExactCopy(window.at(), bytes, length, write);
    return 0;
}

uint32_t LinuxHardware::MemoryRead(uint64_t address, uint8_t* out, uint32_t length)
{
    return MemoryAccess(address, out, length, false);
}

uint32_t LinuxHardware::MemoryWrite(uint64_t address, const uint8_t* in, uint32_t length)
{
    // MemoryAccess takes one non-const pointer for both directions, so the data pass through a
    // local copy, which limits a write to 8 bytes.
    uint8_t bytes[8];
    if (length > sizeof bytes)
        return EINVAL;
    std::memcpy(bytes, in, length);
    return MemoryAccess(address, bytes, length, true);
}

uint32_t LinuxHardware::MapMemory(uint64_t address, uint64_t length, uint64_t& mapped)
{
    if (length == 0)
        return EINVAL;
    FileDescriptor fd(::open(memDevice_.c_str(), O_RDONLY | O_SYNC | O_CLOEXEC));
    if (fd.get() < 0)
        return LastError();
    // The mapping is read-only, so a store through the returned address faults. It stays valid
    // after the descriptor is closed on return.
    PhysicalWindow window(fd.get(), address, length, PROT_READ);
    if (window.error() != 0)
        return window.error();
    mapped = reinterpret_cast<uintptr_t>(window.at());
    std::lock_guard<std::mutex> guard(mapLock_);
    // The key is the address the caller sees, offset included, while the value keeps the aligned
    // base and size that munmap needs.
    mappings_[mapped] = {window.base(), window.size()};
    // Only after the entry is stored: if the insertion throws, the window still unmaps.
    window.Keep();
    return 0;
}

// Accepts only an address that MapMemory returned and that is still mapped; a second unmap gets
// EINVAL. The length is ignored because the entry holds the real size.
uint32_t LinuxHardware::UnmapMemory(uint64_t mapped, uint64_t)
{
    // Held until the entry is erased. Once unmapped, the address can be handed out again, and a
    // new entry under it must not be the one erased.
    std::lock_guard<std::mutex> guard(mapLock_);
    auto found = mappings_.find(mapped);
    if (found == mappings_.end())
        return EINVAL;
    ::munmap(found->second.first, found->second.second);
    mappings_.erase(found);
    return 0;
}
