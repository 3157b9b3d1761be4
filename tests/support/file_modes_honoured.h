#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, the calling thread is held to file modes even when it runs as the
// superuser, who otherwise reads and writes through any of them: the capabilities that
// override them leave the thread's effective set (they stay permitted, and come back at the
// end). A test of an unreadable folder or a read-only file then means the same as root as it
// does for anyone else. Only the calling thread is concerned.
class FileModesHonoured {
  public:
    FileModesHonoured() {
        if (::geteuid() != 0 || !readCapabilities(saved_)) {
            return;
        }
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        const unsigned overrides =
            (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH) | (1U << CAP_FOWNER);
        lowered[0].effective &= ~overrides;
        active_ = writeCapabilities(lowered);
    }
    ~FileModesHonoured() {
        if (active_) {
            writeCapabilities(saved_);
        }
    }
    FileModesHonoured(const FileModesHonoured&) = delete;
    FileModesHonoured& operator=(const FileModesHonoured&) = delete;

    // False when the modes could not be imposed (the superuser without the right to change
    // its own capabilities): the caller skips what depends on them.
    bool honoured() const { return ::geteuid() != 0 || active_; }

    // Whether a program this one starts can be held to file modes too (see RunProgram): the
    // superuser needs the right to narrow a new program's capabilities.
    static bool forPrograms() {
        __user_cap_data_struct data[2]{};
        return ::geteuid() != 0 ||
               (readCapabilities(data) && (data[0].effective & (1U << CAP_SETPCAP)) != 0);
    }

  private:
    static bool readCapabilities(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool writeCapabilities(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};
