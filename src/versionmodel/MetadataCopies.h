#pragma once

// How an online resolution binds versions of the metadata index. A launch with everything in place may take
// the local copies that the index's own copy vouches for, with the index asked alongside; every other
// resolution waits for the index's answer first.
enum class MetadataCopies { AfterIndexAnswer, VerifiedFirst };
