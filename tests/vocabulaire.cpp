// Les lignes des fichiers et des listes du programme, construites comme il les écrit.
#include "vocabulaire.hpp"

#include <sha2.h>

#include <cstdio>
#include <ctime>
#include <sstream>

namespace {

// Lays one record out with printf rules and returns it as a string. The arguments must match the
// conversions in type and order, since they go through snprintf's variadic list; a result over 255
// bytes is cut to fit the buffer.
template <typename... Valeurs>
std::string formater(const char* format, Valeurs... valeurs)
{
    char ligne[256];
    std::snprintf(ligne, sizeof ligne, format, valeurs...);
    return ligne;
}

} // namespace

std::string copieBak(const std::string& fichier)
{
    return "Ancien contenu de donnee/" + fichier + " conservé dans donnee/" + fichier + ".bak\n";
}

std::string illisible(const std::string& fichier, int n)
{
    return "Attention : donnee/" + fichier + " est illisible à partir de l'enregistrement n° " +
           std::to_string(n) + " ; la suite du fichier est ignorée.\n";
}

// One line per article in the order given, with two decimals: {10, 1, 1, 10} gives tab, " 10",
// tab, "  1.00", tab, " 1.00", tab, " 10.00". An empty list gives an empty string.
std::string catalogue(const std::vector<Article>& articles)
{
    std::string texte;
    for (const Article& a : articles) {
        texte += formater("\t %d\t  %.2f\t %.2f\t %.2f\n", a.ref, a.poids, a.volume, a.prix);
    }
    return texte;
}

// Differs from catalogue by a second space before volume and price and a blank line after each
// article, so the two texts are not interchangeable in an exact comparison.
std::string listeArticles(const std::vector<Article>& articles)
{
    std::string texte;
    for (const Article& a : articles) {
        texte += formater("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", a.ref, a.poids, a.volume, a.prix);
    }
    return texte;
}

std::string registre(const std::vector<Client>& clients)
{
    std::string texte;
    for (const Client& c : clients) {
        texte += formater("%d %.2f %d\n", c.numero, c.cagnotte, c.etat);
    }
    return texte;
}

// Both bounds are included: 1 to 3 gives three pieces, and a first number above the last gives an
// empty string.
std::string numerotees(int premier, int dernier, const std::string& avant, const std::string& apres)
{
    std::string texte;
    for (int i = premier; i <= dernier; ++i) {
        texte += avant + std::to_string(i) + apres;
    }
    return texte;
}

std::string commandeEnregistree(int numero)
{
    return "Commande n° " + std::to_string(numero) + " enregistrée.\n";
}

std::string commandeABorne(int numero, const std::string& aRegler, const std::string& gagnee)
{
    return commandeEnregistree(numero) + "À régler au comptoir : " + aRegler +
           " ; cagnotte gagnée : " + gagnee + ".\n";
}

std::string commandeAuPaiement(int numero, const std::string& aRegler, const std::string& aGagner)
{
    return commandeEnregistree(numero) + "À régler au comptoir : " + aRegler +
           " ; cagnotte à gagner au paiement : " + aGagner + ".\n";
}

std::string commandeNonEnregistree(const std::string& raison, const std::string& detail)
{
    return "Commande non enregistrée dans donnee/commandes.txt : " + raison +
           "\nLa commande (client, lignes, total, crédit, déduction, puis chaque ligne) : " +
           detail + "\n";
}

std::string nonEnregistre(const std::string& change, const std::string& fichier,
                          const std::string& raison)
{
    // The first word of the change sets the gender for both the participle and the pronoun; a text
    // not starting with exactly "Ajout" is treated as feminine.
    bool masculin = change.starts_with("Ajout");
    return change + (masculin ? " non enregistré" : " non enregistrée") + " dans donnee/" +
           fichier + " (" + raison + ") : " + (masculin ? "il" : "elle") +
           " le sera au prochain enregistrement réussi.\n";
}

std::string reprise(const std::string& fichier)
{
    return "donnee/" + fichier + " : les changements en attente sont enregistrés.\n";
}

// Reduces a chained journal to its plain bodies, undoing what journalChaine appends, so that
// content can be compared without hashes.
std::string sansChaine(const std::string& journal)
{
    std::istringstream lignes(journal);
    std::string resultat;
    std::string ligne;
    while (std::getline(lignes, ligne)) {
        // getline reaches the end of the stream only when the last line has no newline;
        // remembering this keeps such an ending as it was.
        bool fin = lignes.eof();
        if (ligne.starts_with("chaine ")) {
            continue;
        }
        std::size_t espace = ligne.rfind(' ');
        // Only a last field of exactly 64 lowercase hex digits counts as a hash; it goes together
        // with the space before it, and other lines stay whole.
        if (espace != std::string::npos && ligne.size() - espace - 1 == 64 &&
            ligne.find_first_not_of("0123456789abcdef", espace + 1) == std::string::npos) {
            ligne.erase(espace);
        }
        resultat += ligne + (fin ? "" : "\n");
    }
    return resultat;
}

// SHA256Data writes the digest as 64 hex digits plus a terminating null, which the array's size
// allows for.
std::string hacher(const std::string& precedente, const std::string& corps)
{
    std::string texte = precedente + " " + corps;
    std::array<char, SHA256_DIGEST_STRING_LENGTH> hex{};
    SHA256Data(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size(), hex.data());
    return hex.data();
}

std::string journalChaine(const std::vector<std::string>& corps, const std::string& precedente,
                          bool entete)
{
    std::string journal = entete ? PREMIERE_LIGNE_JOURNAL : "";
    std::string empreinte = precedente;
    for (const std::string& c : corps) {
        // Each hash covers the previous one and the current body, so changing or reordering a body
        // alters every hash from there on. The header line is not hashed.
        empreinte = hacher(empreinte, c);
        journal += c + " " + empreinte + "\n";
    }
    return journal;
}

// Returned without hash or newline, the form journalChaine expects of a body; sansChaine drops
// such a line by its "chaine " prefix.
std::string debutChaine(const std::string& jour)
{
    return "chaine 2 " + jour + "T09:00:00+0100 0 0.00";
}

// Uses the local time zone and reads the clock on each call, so two calls either side of midnight
// differ.
std::string aujourdhui()
{
    std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    std::array<char, 16> jour{};
    localtime_r(&maintenant, &local);
    std::strftime(jour.data(), jour.size(), "%Y-%m-%d", &local);
    return jour.data();
}
