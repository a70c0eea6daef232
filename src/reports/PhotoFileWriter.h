#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Writes photo files on a thread of its own, in the order they are given, so that reading the
// next photograph from the catalogue overlaps writing this one. Only a few wait at any time.
// The first file that cannot be written stops the writing: nothing after it is written, and
// the next call says so.
class PhotoFileWriter {
public:
    PhotoFileWriter();
    ~PhotoFileWriter(); // what still waits is dropped
    PhotoFileWriter(const PhotoFileWriter&) = delete;
    PhotoFileWriter& operator=(const PhotoFileWriter&) = delete;

    // Queues one file (waiting while the queue is full); false once a file has failed.
    bool write(QByteArray fileName, QByteArray bytes);
    // Waits until every queued file is written; false when one failed.
    bool finish();
    // Why the writing stopped: the file and the system's reason.
    QString failure() const;

private:
    struct File {
        QByteArray name;
        QByteArray bytes;
    };
    void run();
    static QString writeFile(const File& file);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<File> m_queue;
    qint64 m_queuedBytes = 0;
    bool m_writing = false; // a file taken from the queue is being written
    bool m_stopping = false;
    QString m_failure;
    std::thread m_thread; // last: it starts once everything it uses is made
};
