#pragma once

#include <QString>
#include <memory>

class LockedFile;

// Held by the launcher whose update keeps its record and the files it sets aside in a folder, from before its record is
// written until the update is final or undone: while it is, no other launcher on the same instances folder, and no
// settling of earlier records in this one, takes that record back. The system lets go of it with the process, so the
// record of a run that crashed is settled at the next start.
class UpdateClaim final
{
public:
    // The name of the claim in the folder; no moved entry takes it.
    static const QString fileName;

    // Claims `folder`, making it when it is missing. Not taken when another holds it, or when the claim cannot
    // be made there (where nothing can be written, nothing is recorded either).
    explicit UpdateClaim(const QString& folder);
    ~UpdateClaim();
    UpdateClaim(const UpdateClaim&) = delete;
    UpdateClaim& operator=(const UpdateClaim&) = delete;

    bool isTaken() const { return m_file != nullptr; }

private:
    std::unique_ptr<LockedFile> m_file;
};
