// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recorder.h"

namespace {
// The pause between the timer's attempts to empty the queue; the timer only runs while update()
// finds something waiting.
constexpr int RetryInterval = 30000;
} // namespace

Recorder::Recorder(RecordsConfig config, QString queueFile, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_queue(std::move(queueFile))
{
    m_retry.setInterval(RetryInterval);
    // A failed retry has already stored its reason, dropped the connection and updated the status,
    // and the events stay in the file, so the exception is only kept from leaving the timer slot.
    connect(&m_retry, &Timer::timeout, this, [this] {
        try {
            retry();
        } catch (const std::exception &) {
            // The status bar tells it; the next tick tries again.
        }
    });
    // A queue file left by an earlier run starts the timer and the status text at once.
    update();
}

Recorder::~Recorder() = default;

// An open connection is reused. Otherwise a new one is built and opened, at most twice: first with
// the remembered password (empty until one was given), then, if the server asks for one, with the
// answer of m_ask. Any failure leaves its message in m_reason and no connection.
bool Recorder::reachable()
{
    if (m_db && m_db->isOpen())
        return true;
    m_db = std::make_unique<RecordsDatabase>(m_config, m_password.value_or(QString()));
    try {
        m_db->open();
        m_reason.clear();
        return true;
    } catch (const PasswordNeeded &error) {
        m_reason = error.message();
        if (m_asked || !m_ask)
            return false;
        // Set before asking, so that a refusal or a wrong password is not asked for again in this
        // run. Later calls fail with the server's reason.
        m_asked = true;
        m_password = m_ask(m_config.placeText());
        if (!m_password)
            return false;
        m_db = std::make_unique<RecordsDatabase>(m_config, *m_password);
        try {
            m_db->open();
            m_reason.clear();
            return true;
        } catch (const Exception &again) {
            m_reason = again.message();
        }
    } catch (const Exception &error) {
        m_reason = error.message();
    }
    // With no connection kept, the next call builds and opens a fresh one.
    m_db.reset();
    return false;
}

void Recorder::record(const RecordEvent &event)
{
    // Older queued events are stored before this one. The new event goes straight to the database
    // only while the queue is empty, so records stay in time order. Any database failure sends it
    // to the queue, and only a failing append raises to the caller.
    bool stored = false;
    try {
        retry();
        if (m_queue.size() == 0 && reachable()) {
            m_db->insert(event);
            stored = true;
        }
    } catch (const Exception &error) {
        m_reason = error.message();
        m_db.reset();
    }
    if (!stored)
        m_queue.append(event);
    update();
}

void Recorder::retry()
{
    if (m_queue.size() == 0) {
        update();
        return;
    }
    if (!reachable()) {
        update();
        return;
    }
    try {
        // drain removes the stored events from the file and keeps the rest. The first failed
        // insert stops it and comes back here, to be rethrown after the status is updated.
        m_queue.drain([this](const RecordEvent &event) { m_db->insert(event); });
    } catch (const Exception &error) {
        m_reason = error.message();
        m_db.reset();
        update();
        throw;
    }
    update();
}

int Recorder::waiting() const
{
    // Reads and parses the queue file on every call.
    return m_queue.size();
}

QString Recorder::statusText() const
{
    const int count = waiting();
    if (count == 0)
        return {};
    return QStringLiteral("История: база данных недоступна, записей в очереди: %1").arg(count);
}

RecordsDatabase &Recorder::database()
{
    if (!reachable())
        throw Exception(m_reason);
    return *m_db;
}

void Recorder::update()
{
    const int count = waiting();
    // The text is emitted only when it changes, so repeated ticks with the same count stay silent.
    m_retry.setEnabled(count > 0);
    const QString text = statusText();
    if (text != m_shown) {
        m_shown = text;
        emit statusChanged(text);
    }
}
