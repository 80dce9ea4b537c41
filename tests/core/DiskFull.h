// A full disk: simulated for the current process, or a small real one.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

// Makes every write past `bytes` of a file fail as on a full disk, for as long
// as it lives: a file size limit, with its signal ignored so writes just fail.
class DiskFullAfter {
public:
    explicit DiskFullAfter(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFullAfter()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    DiskFullAfter(const DiskFullAfter&) = delete;
    DiskFullAfter& operator=(const DiskFullAfter&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// A real disk of a few pages, mounted for the test (mounting needs the
// superuser; without it Mounted() is false and the test skips).
class SmallDisk {
public:
    SmallDisk() { m_mounted = ::mount("none", m_dir.path().toUtf8().constData(), "tmpfs", 0, "size=256k") == 0; }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_dir.path().toUtf8().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

    // Takes every free byte, so that the next write of any size fails.
    void Fill()
    {
        QFile filler(FilePath("filler"));
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {}
        while (filler.write("f", 1) == 1) {}
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
