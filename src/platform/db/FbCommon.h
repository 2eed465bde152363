// Shared plumbing of the data layer over Firebird's client API: status handling and the
// conversion of a failed status into db::Error. Not for use outside src/platform/db.
#pragma once

#include "Error.h"

#include <firebird/Interface.h>

namespace db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

// The db::Error for a failed status: formatted text, SQLSTATE and every gds code.
Error toError(const Firebird::IStatus *status);

// A status object owned for the lifetime of the holder; `w` throws FbException on failure.
class Status
{
public:
    Status() : m_status(master()->getStatus()), w(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

private:
    Firebird::IStatus *m_status;

public:
    Firebird::ThrowStatusWrapper w;
};

} // namespace db::fb
