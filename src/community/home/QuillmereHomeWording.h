#pragma once

// A French and English pair of the home's texts.
struct QuillmereHomeWording
{
    const char* fr;
    const char* en;
};

// The home's wording for the Microsoft step, kept together so that both languages are reviewed side by side.
namespace QuillmereHomeWords {
// The subtitle while the Microsoft step is the next one.
inline constexpr QuillmereHomeWording microsoftSubtitle = {
    "Connectez le compte Microsoft qui possède votre profil Minecraft Java.",
    "Connect the Microsoft account that owns your Minecraft Java profile."};
// The Microsoft step's hint when the sign-in is live.
inline constexpr QuillmereHomeWording liveHint = {
    "Connectez-vous avec le compte Microsoft qui possède votre profil Minecraft.",
    "Sign in with the Microsoft account that owns your Minecraft profile."};
// The connection button's tool tip on the Microsoft step when the home offers its own sign-in.
inline constexpr QuillmereHomeWording microsoftConnectionTip = {
    "Suivez les instructions du code Microsoft avec le compte qui possède votre profil Minecraft.",
    "Follow the Microsoft code instructions with the account that owns your Minecraft profile."};
}  // namespace QuillmereHomeWords
