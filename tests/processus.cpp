// Conduite des exécutions par des tubes ou un pseudo-terminal, toujours bornée dans le temps.
#include "processus.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lit ce qui est prêt sur les sorties encore ouvertes pendant au plus ms millisecondes.
void recevoir(Processus& p, int ms)
{
    // poll skips a negative descriptor and leaves its revents at 0, so an output already closed
    // needs no special case here.
    pollfd fds[2] = {{p.sortie, POLLIN, 0}, {p.erreurs, POLLIN, 0}};
    int pret = poll(fds, 2, ms);
    // A timeout and an interrupted poll both return with nothing read; the callers loop on their
    // own time limit.
    if (pret <= 0) {
        return;
    }
    std::string* textes[2] = {&p.recu, &p.erreursRecues};
    int* fdsOuverts[2] = {&p.sortie, &p.erreurs};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) {
            continue;
        }
        char bloc[4096];
        ssize_t n = read(fds[i].fd, bloc, sizeof bloc);
        if (n > 0) {
            textes[i]->append(bloc, static_cast<std::size_t>(n));
        } else {
            // End of file, or a read error such as the one a terminal master gives once the other
            // side is gone. The -1 is how the waiting functions learn that this output is
            // finished.
            close(fds[i].fd);
            *fdsOuverts[i] = -1;
        }
    }
}

int restant(std::chrono::steady_clock::time_point limite)
{
    auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    // Clamped at 0 because poll takes a negative timeout as an endless wait. Less than one
    // millisecond left also counts as 0.
    return static_cast<int>(std::max<long long>(0, reste.count()));
}

std::size_t compter(const std::string& texte, const std::string& motif)
{
    std::size_t n = 0;
    // Occurrences do not overlap: "aa" is found once in "aaa". The search advances by the length
    // of motif, which must therefore not be empty.
    for (std::size_t i = texte.find(motif); i != std::string::npos;
         i = texte.find(motif, i + motif.size())) {
        ++n;
    }
    return n;
}

} // namespace

namespace {

constexpr const char* SETPRIV = "/usr/bin/setpriv";
constexpr const char* STRACE = "/usr/bin/strace";

// Les programmes lancés et pas encore attendus.
std::vector<pid_t>& enCours()
{
    static std::vector<pid_t> pids;
    return pids;
}

void oublier(pid_t pid)
{
    // To be called once the process has been waited for: its number can then be reused, and
    // Nettoyage would kill an unrelated process.
    std::erase(enCours(), pid);
}

// À la fin de chaque test : ce qui tourne encore est tué, groupe compris, et attendu.
class Nettoyage : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& /*test*/) override
    {
        for (pid_t pid : enCours()) {
            // The group may not exist yet if the child has not reached its setpgid, hence the
            // second kill on the process alone.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        enCours().clear();
    }
};

// Initialising this constant registers the listener before the tests run; the googletest list
// takes ownership of the object.
const bool nettoyageInstalle = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Nettoyage);
    return true;
}();

std::string texteCompte(const char* option, unsigned valeur)
{
    return std::string(option) + std::to_string(valeur);
}

// Dans l'enfant : le début de la commande qui lance le programme sous strace, chaque panne
// injectée (et seuls ses appels suivis).
std::vector<std::string> sousStrace(const std::vector<std::string>& pannes)
{
    // LeakSanitizer ne travaille pas sous ptrace ; le reste d'AddressSanitizer, si.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string reglages = asan != nullptr ? std::string(asan) + ":" : std::string();
    setenv("ASAN_OPTIONS", (reglages + "detect_leaks=0").c_str(), 1);
    std::vector<std::string> mots = {STRACE, "-f", "-qq", "-o", "/dev/null"};
    std::string appels;
    for (const std::string& panne : pannes) {
        // Keeps the call name before the first colon: "fsync:error=EIO:when=1" gives "fsync", and
        // a second fault on rename would make appels "fsync,rename".
        appels += (appels.empty() ? "" : ",") + panne.substr(0, panne.find(':'));
        mots.insert(mots.end(), {"-e", "inject=" + panne});
    }
    mots.insert(mots.end(), {"-e", "trace=" + appels, "--"});
    return mots;
}

// Dans l'enfant : son propre groupe de processus, tué si le test meurt ; puis les options,
// puis le programme.
[[noreturn]] void devenirMagasin(const fs::path& dossier, const Options& options)
{
    // On a pseudo-terminal the child already leads its session and its group, so this call fails
    // there without consequence.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (options.sortiePleine || options.sortieVide) {
        // When both options are set, /dev/full wins. With fusionner, the error output was already
        // duplicated from the pipe and stays on it.
        int sortie = open(options.sortiePleine ? "/dev/full" : "/dev/null", O_WRONLY);
        if (sortie < 0 || dup2(sortie, 1) < 0) {
            _exit(126);
        }
    }
    if (options.limiteFichier >= 0) {
        rlimit limite{};
        // Lowering the hard limit as well keeps an unprivileged program from raising the soft one
        // again.
        limite.rlim_cur = static_cast<rlim_t>(options.limiteFichier);
        limite.rlim_max = static_cast<rlim_t>(options.limiteFichier);
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    // Must precede sousStrace, which reads ASAN_OPTIONS and extends it: "verify_asan_link_order=0"
    // from avecCale becomes "verify_asan_link_order=0:detect_leaks=0".
    for (const auto& [nom, valeur] : options.environnement) {
        setenv(nom.c_str(), valeur.c_str(), 1);
    }
    // lancer ignores SIGPIPE in the test process, and an ignored signal stays ignored across exec;
    // the program must start with the default action.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGHUP, options.hupIgnore ? SIG_IGN : SIG_DFL);
    std::vector<std::string> mots;
    if (!options.pannes.empty()) {
        mots = sousStrace(options.pannes);
    }
    // The words nest from the outside in: strace if there are faults, then setpriv if there is an
    // account, then the program. Each "--" stops the tool before it from taking the following
    // words as its own options.
    if (options.compte) {
        std::string groupes;
        for (unsigned g : options.compte->groupes) {
            groupes += (groupes.empty() ? "" : ",") + std::to_string(g);
        }
        mots.insert(mots.end(), {SETPRIV, texteCompte("--reuid=", options.compte->uid),
                                 texteCompte("--regid=", options.compte->gid),
                                 groupes.empty() ? "--clear-groups" : "--groups=" + groupes, "--"});
    }
    mots.push_back(MAGASIN_EXECUTABLE);
    mots.insert(mots.end(), options.arguments.begin(), options.arguments.end());
    // execv wants a null-terminated array of pointers. They point into the strings of mots, which
    // must not change from here on.
    std::vector<char*> arguments;
    for (std::string& mot : mots) {
        arguments.push_back(mot.data());
    }
    arguments.push_back(nullptr);
    if (chdir(dossier.c_str()) == 0) {
        execv(arguments[0], arguments.data());
    }
    // Reached only if chdir or execv failed. _exit skips the exit handlers and the buffers
    // inherited from the test process, which would otherwise run or be written twice.
    _exit(127);
}

// forkpty gives the child a new session whose controlling terminal is its three standard streams.
// Error output therefore arrives mixed into recu, and p.erreurs stays at -1.
Processus lancerSurTerminal(const fs::path& dossier, const Options& options)
{
    termios reglages{};
    cfmakeraw(&reglages);
    // These flags replace those left by cfmakeraw. Without ECHO, typed text does not come back in
    // recu, and without ONLCR a "\n" is not turned into "\r\n", so expected texts compare exactly.
    // ICANON and ISIG make the control characters below act as keys.
    reglages.c_iflag = ICRNL | IXON;
    reglages.c_oflag = OPOST;
    reglages.c_lflag = ISIG | ICANON;
    reglages.c_cflag = CS8 | CREAD;
    reglages.c_cc[VEOF] = 4;
    reglages.c_cc[VINTR] = 3;    // Ctrl-C
    reglages.c_cc[VQUIT] = 0x1c; // Ctrl-\ (barre oblique inverse)
    reglages.c_cc[VSUSP] = 0x1a; // Ctrl-Z
    reglages.c_cc[VSTART] = 0x11;
    reglages.c_cc[VSTOP] = 0x13;
    Processus p;
    int tube[2] = {-1, -1};
    if (options.sortieSurTube && pipe2(tube, O_CLOEXEC) != 0) {
        return p;
    }
    int maitre = -1;
    p.pid = forkpty(&maitre, nullptr, &reglages, nullptr);
    if (p.pid == 0) {
        if (options.sortieSurTube) {
            dup2(tube[1], STDOUT_FILENO);
        }
        devenirMagasin(dossier, options);
    }
    if (p.pid > 0) {
        enCours().push_back(p.pid);
        fcntl(maitre, F_SETFD, FD_CLOEXEC);
        p.entree = maitre;
        // The output gets its own duplicate of the master, so fermerEntree and recevoir can each
        // close their descriptor. The terminal hangs up only when both are closed.
        p.sortie = options.sortieSurTube ? tube[0] : fcntl(maitre, F_DUPFD_CLOEXEC, 0);
    }
    if (options.sortieSurTube) {
        close(tube[1]);
    }
    return p;
}

} // namespace

std::vector<std::pair<std::string, std::string>>
avecCale(std::vector<std::pair<std::string, std::string>> reglages)
{
    // devenirMagasin sets the pairs in order and overwrites, so these two, added last, win over
    // the same names in reglages or in the inherited environment.
    reglages.emplace_back("LD_PRELOAD", MAGASIN_CALE);
    // Sous AddressSanitizer, sa bibliothèque n'est alors plus la première chargée.
    reglages.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
    return reglages;
}

bool attendreArret(const Processus& p)
{
    auto limite = std::chrono::steady_clock::now() + DELAI_PROCESSUS;
    while (restant(limite) > 0) {
        siginfo_t info{};
        // WNOWAIT leaves the state to be collected, so finir can still read the exit status. With
        // nothing to report, the call succeeds and si_pid stays 0.
        if (waitid(P_PID, static_cast<id_t>(p.pid), &info,
                   WSTOPPED | WEXITED | WNOHANG | WNOWAIT) != 0) {
            return false;
        }
        if (info.si_pid == p.pid) {
            return info.si_code == CLD_STOPPED;
        }
        usleep(1000);
    }
    return false;
}

bool estArrete(const Processus& p)
{
    std::string etat = lireFichier("/proc/" + std::to_string(p.pid) + "/stat");
    // The line looks like "1234 (name) T ...". The name may itself contain parentheses, hence the
    // search for the last one; the state letter is two characters further. A process that is gone
    // gives an empty text, so false.
    std::size_t fin = etat.rfind(')');
    return fin != std::string::npos && fin + 2 < etat.size() && etat[fin + 2] == 'T';
}

bool autresComptesPossibles()
{
    return geteuid() == 0 && access(SETPRIV, X_OK) == 0;
}

bool pannesPossibles()
{
    // strace can be installed yet refused the right to trace, so it is tried on /bin/true. The
    // static keeps the answer for the whole run.
    static const bool possible =
        access(STRACE, X_OK) == 0 &&
        std::system("/usr/bin/strace -qq -o /dev/null /bin/true >/dev/null 2>&1") == 0;
    return possible;
}

Processus lancer(const fs::path& dossier, const Options& options)
{
    (void)nettoyageInstalle;
    // Writing to a program that has already finished then makes write fail, and ecrire returns
    // false, instead of killing the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.terminal) {
        return lancerSurTerminal(dossier, options);
    }
    int versEnfant[2];
    int sortie[2];
    int erreurs[2];
    Processus p;
    // Close-on-exec keeps these ends out of programs launched later, where a spare write end would
    // hold back the end of file. The copies made by dup2 do not carry the flag.
    if (pipe2(versEnfant, O_CLOEXEC) != 0 || pipe2(sortie, O_CLOEXEC) != 0 ||
        pipe2(erreurs, O_CLOEXEC) != 0) {
        return p;
    }
    p.pid = fork();
    if (p.pid == 0) {
        dup2(versEnfant[0], 0);
        dup2(sortie[1], 1);
        dup2(options.fusionner ? sortie[1] : erreurs[1], 2);
        devenirMagasin(dossier, options);
    }
    if (p.pid > 0) {
        enCours().push_back(p.pid);
    }
    // The parent drops the child's ends; if it kept a write end, its own reads would never see the
    // end of file.
    close(versEnfant[0]);
    close(sortie[1]);
    close(erreurs[1]);
    p.entree = versEnfant[1];
    p.sortie = sortie[0];
    p.erreurs = erreurs[0];
    return p;
}

bool ecrire(Processus& p, const std::string& texte)
{
    return p.entree >= 0 &&
           write(p.entree, texte.data(), texte.size()) == static_cast<ssize_t>(texte.size());
}

void fermerEntree(Processus& p)
{
    if (p.entree >= 0) {
        close(p.entree);
        p.entree = -1;
    }
}

bool attendre(Processus& p, const std::string& texte, int fois)
{
    auto limite = std::chrono::steady_clock::now() + DELAI_PROCESSUS;
    // The vu test stops a prompt already seen from satisfying a second wait. fois counts from the
    // start of the run, not since the last wait: the second menu needs fois = 2. Text received
    // just before the output closed is still examined before giving up.
    while (!(p.recu.size() > p.vu && p.recu.ends_with(texte) &&
             compter(p.recu, texte) >= static_cast<std::size_t>(fois))) {
        if (restant(limite) == 0 || p.sortie < 0) {
            return false;
        }
        recevoir(p, restant(limite));
    }
    p.vu = p.recu.size();
    return true;
}

bool attendreErreurs(Processus& p, const std::string& texte)
{
    auto limite = std::chrono::steady_clock::now() + DELAI_PROCESSUS;
    while (p.erreursRecues.find(texte) == std::string::npos) {
        if (restant(limite) == 0 || (p.sortie < 0 && p.erreurs < 0)) {
            return false;
        }
        // Standard output is read along the way too, so the program does not block on a full pipe;
        // vu is left alone.
        recevoir(p, restant(limite));
    }
    return true;
}

bool enVie(const Processus& p)
{
    siginfo_t info{};
    // Only an exit is asked about, so a stopped program counts as alive. The status stays
    // available for finir.
    return p.pid > 0 &&
           waitid(P_PID, static_cast<id_t>(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool attendreFin(Processus& p, std::chrono::milliseconds delai)
{
    auto limite = std::chrono::steady_clock::now() + delai;
    while ((p.sortie >= 0 || p.erreurs >= 0) && restant(limite) > 0) {
        recevoir(p, restant(limite));
    }
    // Closed outputs do not mean the process has been waited for: finir is still needed to get its
    // status.
    return p.sortie < 0 && p.erreurs < 0;
}

int finir(Processus& p, std::chrono::milliseconds delai)
{
    fermerEntree(p);
    // One limit covers both loops: with 10 seconds, if reading takes 4, the wait for the exit has
    // 6. If reading uses it all, the program is killed even if it has just ended.
    auto limite = std::chrono::steady_clock::now() + delai;
    while ((p.sortie >= 0 || p.erreurs >= 0) && restant(limite) > 0) {
        recevoir(p, restant(limite));
    }
    int etat = 0;
    pid_t fini = 0;
    while (restant(limite) > 0 && (fini = waitpid(p.pid, &etat, WNOHANG)) == 0) {
        usleep(1000);
    }
    if (fini != p.pid) {
        kill(-p.pid, SIGKILL);
        kill(p.pid, SIGKILL);
        waitpid(p.pid, &etat, 0);
        etat = -1;
    }
    oublier(p.pid);
    for (int* fd : {&p.sortie, &p.erreurs}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
    p.pid = -1;
    if (etat == -1) {
        return -1;
    }
    // A program killed by SIGKILL, signal 9, gives 137.
    return WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
}

void tuer(Processus& p)
{
    kill(p.pid, SIGKILL);
    finir(p);
}

std::string lireFichier(const fs::path& chemin)
{
    // A file that cannot be opened gives an empty string, just like an empty file.
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream tout;
    tout << flux.rdbuf();
    return tout.str();
}

void ecrireFichier(const fs::path& chemin, const std::string& contenu)
{
    // The temporary stream is flushed and closed at the end of the statement, so a program
    // launched next reads the full content.
    std::ofstream(chemin, std::ios::binary) << contenu;
}

std::vector<std::string> listerDossier(const fs::path& dossier)
{
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) {
        std::string nom = e.path().filename().string();
        if (nom != FICHIER_VERROU) {
            noms.push_back(nom);
        } else {
            // symlink_status does not follow links, so a link in place of the lock file fails the
            // test, though the listing continues.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path())) && fs::is_empty(e.path()))
                << e.path();
        }
    }
    std::sort(noms.begin(), noms.end());
    return noms;
}

fs::path nouveauDossier()
{
    // mkdtemp replaces the X characters in place, hence a modifiable array. On failure the caller
    // receives an empty path.
    char modele[] = "/tmp/magasin-partage-XXXXXX";
    if (mkdtemp(modele) == nullptr) {
        return {};
    }
    fs::path dossier = modele;
    fs::create_directory(dossier / "donnee");
    return dossier;
}
