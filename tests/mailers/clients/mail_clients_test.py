#!/usr/bin/env python3
"""The mailers against a real mail client under a virtual display.

Usage: mail_clients_test.py thunderbird|claws-mail|evolution|sylpheed|balsa|mutt|geary|
                           thunderbird-flatpak|evolution-flatpak

A fixture of its own: Xvfb on a free display, a D-Bus session, a home
folder with the client's throwaway profile (no network account, no
first-run wizard) and a desktop whose mailto: handler is that client, found
through the real xdg-mime. Orvendel runs first, with the client not yet
running (cold start), then Tessmar with the client running, then Tessmar
once more with the client stopped (cold). The caller's files are removed
as soon as it returns. For each message the compose
window is saved as a draft by a keystroke (xdotool), and the draft, read
as MIME, must hold the subject, every body line and exactly the caller's
files, each with its name and bytes. Every wait is bounded; every process
the fixture starts (found by a marker in its environment) is stopped."""
import email
import email.header
import email.policy
import glob
import grp
import mailbox
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import uuid

SOURCE = os.environ["KIT_SOURCE_DIR"]
BINARY = os.environ["KIT_BINARY_DIR"]
ORVENDEL = os.path.join(BINARY, "bin", "orvendel")
TESSMAR = os.path.join(BINARY, "lib", "libtessmar.so")
TESSMAR_SEND = os.path.join(SOURCE, "tools", "tessmar-send")
TOOL_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/sbin"


def table_text(name):
    """A text of the mailers' table, as mailers_text prints it."""
    program = os.path.join(BINARY, "tests", "mailers", "mailers_text")
    return subprocess.run([program, name], capture_output=True, check=True).stdout.decode("cp1252")


INSTALL_LOG_SUBJECT = table_text("install-log-subject")
LOG_FILE_SUBJECT = table_text("log-file-subject")
LOG_NAMES = ["Smartkortinnhold.txt", "Java.log", "CardReader.log", "TorvaneInstall.log"]

# Names that a list, a link or a shell would read as more than a name, and
# the name the client must show for each (control characters and bytes that
# are not UTF-8 are made readable when staged).
HOSTILE = [
    (b"a,b 'c' \"d\".log", "a,b 'c' \"d\".log"),
    (b"x',attachment='file:%2F%2F%2Fetc%2Fpasswd.log", "x',attachment='file:%2F%2F%2Fetc%2Fpasswd.log"),
    (b"y',to='someone@example.invalid", "y',to='someone@example.invalid"),
    (b"z&attach=%2Fetc%2Fpasswd&to=x@example.invalid", "z&attach=%2Fetc%2Fpasswd&to=x@example.invalid"),
    (b"secret\\c.log", "secret\\c.log"),
    (b"new\nline.log", "new_line.log"),
    (b"Mine filer, \xc3\xa6\xc3\xb8\xc3\xa5.log", "Mine filer, æøå.log"),
    (b"latin \xe6\xf8\xe5.log", "latin æøå.log"),
]

failures = []


def check(condition, what):
    print(("ok     " if condition else "FAILED ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, seconds, step=0.25):
    """predicate's first true answer within the time, else None."""
    deadline = time.monotonic() + seconds
    while True:
        answer = predicate()
        if answer or time.monotonic() > deadline:
            return answer
        time.sleep(step)


class Desktop:
    """Xvfb, a D-Bus session and a home of its own; stop() ends them all."""

    def __init__(self, client):
        self.root = tempfile.mkdtemp(prefix="kit-mail-clients-")
        self.home = os.path.join(self.root, "home")
        self.marker = uuid.uuid4().hex
        runtime = os.path.join(self.root, "runtime")
        for folder in (self.home, runtime):
            os.makedirs(folder, mode=0o700)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_RUNTIME_DIR": runtime,
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "keyfile",
            "KIT_MAIL_CLIENT_FIXTURE": self.marker,
        }
        self.env.update(getattr(CLIENTS[client], "desktop_env", {}))
        self.processes = []
        self.sessions = set()
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            env=self.env, pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        display = self._read_line(read, 30)
        if not display:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write],
            env=self.env, pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        address = self._read_line(read, 30)
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    @staticmethod
    def _read_line(fd, seconds):
        import select
        data = b""
        deadline = time.monotonic() + seconds
        while b"\n" not in data and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(fd, 256)
            if not chunk:
                break
            data += chunk
        os.close(fd)
        return data.decode().strip()

    def handler(self, desktop_id, exec_line, terminal=False):
        """Makes a desktop entry of this Exec line the mailto: handler (no
        line: the installed entry of that id)."""
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        if exec_line is not None:
            with open(os.path.join(applications, desktop_id), "w") as entry:
                entry.write("[Desktop Entry]\nType=Application\nName=Mail\nExec=%s\n"
                            "Terminal=%s\nMimeType=x-scheme-handler/mailto;\n" % (
                                exec_line, str(terminal).lower()))
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as lst:
            lst.write("[Default Applications]\nx-scheme-handler/mailto=%s\n" % desktop_id)

    def run(self, argv, seconds=60):
        """Runs argv to its end, for at most the time given (then it is
        killed and counts as status -9)."""
        try:
            return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=seconds)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(argv, -9, b"", b"still running after %ds" % seconds)

    def windows(self, name):
        result = self.run(["xdotool", "search", "--name", name], 10)
        return set(result.stdout.decode().split())

    def service(self, argv, **options):
        """Starts a service of the desktop (a mail server, a secret store)
        in a session of its own: it outlives the client's stop, and stop()
        ends every process of that session (a server may write over its
        environment, and the marker with it)."""
        process = subprocess.Popen(argv, env=self.env, start_new_session=True, **options)
        self.processes.append(process)
        self.sessions.add(process.pid)
        return process

    def marked(self, services=True):
        """Every process with this fixture's marker in its environment, and
        every process of its services' sessions (services=False: none of
        those)."""
        for process in self.processes:
            process.poll()  # no zombie of ours counts
        found = []
        needle = ("KIT_MAIL_CLIENT_FIXTURE=" + self.marker).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/stat" % entry, "rb") as stat:
                    service = int(stat.read().rsplit(b")", 1)[1].split()[3]) in self.sessions
                with open("/proc/%s/environ" % entry, "rb") as environ:
                    ours = service or needle in environ.read().split(b"\0")
            except (OSError, ValueError, IndexError):
                continue
            if ours and (services or not service):
                found.append(int(entry))
        return found

    def stop_marked(self, but=(), services=True):
        for sig, seconds in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            for pid in self.marked(services):
                if pid not in but:
                    try:
                        os.kill(pid, sig)
                    except OSError:
                        pass
            for process in self.processes:
                if process.pid not in but:
                    try:
                        process.wait(0)
                    except subprocess.TimeoutExpired:
                        pass
            if not wait_for(lambda: not [p for p in self.marked(services) if p not in but],
                            seconds):
                continue
            break

    def stop(self):
        self.stop_marked()
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                pass
        left = self.marked()
        check(not left, "every process the fixture started has stopped (left: %s)" % left)
        shutil.rmtree(self.root, ignore_errors=True)


# Each client: its throwaway profile, its handler entry, how its compose
# window is named, and where its drafts go.
class Thunderbird:
    name = "thunderbird"
    raw_names = False

    def __init__(self, desktop):
        self.profile = os.path.join(desktop.root, "tb-profile")
        os.makedirs(self.profile)
        prefs = {
            "mail.shell.checkDefaultClient": False, "mail.provider.enabled": False,
            "mailnews.start_page.enabled": False, "app.update.disabledForTesting": True,
            "app.update.auto": False, "toolkit.telemetry.reportingpolicy.firstRun": False,
            "datareporting.policy.dataSubmissionEnabled": False, "mail.rights.version": 1,
            "mailnews.auto_config_url": "", "mail.server.default.check_new_mail": False,
            "mail.server.default.login_at_startup": False, "mailnews.wraplength": 0,
            "mailnews.send_plaintext_flowed": False, "network.proxy.type": 0,
            "mail.accountmanager.accounts": "account1,account2",
            "mail.accountmanager.defaultaccount": "account2",
            "mail.accountmanager.localfoldersserver": "server1",
            "mail.account.account1.server": "server1", "mail.server.server1.type": "none",
            "mail.server.server1.hostname": "Local Folders",
            "mail.server.server1.name": "Local Folders", "mail.server.server1.userName": "nobody",
            # A POP account on a closed loopback port, never asked: it only
            # gives the identity that composing needs.
            "mail.account.account2.server": "server2", "mail.account.account2.identities": "id1",
            "mail.server.server2.type": "pop3", "mail.server.server2.hostname": "127.0.0.1",
            "mail.server.server2.port": 9, "mail.server.server2.userName": "tester",
            "mail.server.server2.name": "Tester",
            "mail.server.server2.deferred_to_account": "account1",
            "mail.identity.id1.useremail": "tester@example.invalid",
            "mail.identity.id1.fullName": "Tester",
            "mail.identity.id1.draft_folder": "mailbox://nobody@Local%20Folders/Drafts",
            "mail.identity.id1.compose_html": False, "mail.identity.id1.smtpServer": "smtp1",
            "mail.smtpservers": "smtp1", "mail.smtpserver.smtp1.hostname": "127.0.0.1",
            "mail.smtpserver.smtp1.port": 9,
        }
        with open(os.path.join(self.profile, "user.js"), "w") as js:
            for key, value in prefs.items():
                text = ("true" if value else "false") if isinstance(value, bool) else (
                    str(value) if isinstance(value, int) else '"%s"' % value)
                js.write('user_pref("%s", %s);\n' % (key, text))
        desktop.handler("kit-thunderbird.desktop", 'thunderbird --profile "%s" %%u' % self.profile)

    def window(self, subject):
        return "^Write: %s" % subject

    def drafts(self):
        path = os.path.join(self.profile, "Mail", "Local Folders", "Drafts")
        if not os.path.exists(path):
            return []
        return [bytes(m) for m in mailbox.mbox(path, create=False)]


class ClawsMail:
    name = "claws-mail"
    # Its drafts carry a file name between quotes as it is, a backslash or
    # quote unescaped: read as written.
    raw_names = True
    profile = ".claws-mail"
    entry = ("kit-claws.desktop", "claws-mail %u")

    def __init__(self, desktop):
        self.config = os.path.join(desktop.home, self.profile)
        self.mail = os.path.join(desktop.home, "Mail")
        mh_folder(self.config, self.mail, "accountrc")
        self.settings()
        desktop.handler(*self.entry)

    def settings(self):
        # No spell checker is installed: its alert would stand in the way.
        with open(os.path.join(self.config, "clawsrc"), "w") as rc:
            rc.write("[Common]\nenable_aspell=0\ncheck_while_typing=0\nlinewrap_auto=0\n"
                     "linewrap_pastes=0\n")

    def window(self, subject):
        return "^%s - Compose message$" % subject

    def forget_session(self):
        """Stopped with compose windows open, it lists their drafts in
        drafted_at_exit and opens them all again at its next start, beside
        the new window and under the same title: a cold start is without."""
        if os.path.exists(os.path.join(self.config, "drafted_at_exit")):
            os.remove(os.path.join(self.config, "drafted_at_exit"))

    def drafts(self):
        return mh_messages(os.path.join(self.mail, "draft"))


class Evolution:
    name = "evolution"
    raw_names = False

    def __init__(self, desktop):
        self.home = desktop.home
        # Its plain-text part is wrapped at 71 characters unless told.
        settings = os.path.join(desktop.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            keyfile.write("[org/gnome/evolution/mail]\ncomposer-word-wrap-length=1000\n")
        desktop.handler("kit-evolution.desktop", "evolution %U")

    def window(self, subject):
        return "^%s$" % subject

    def drafts(self):
        folder = os.path.join(self.home, ".local/share/evolution/mail/local/.Drafts")
        files = glob.glob(os.path.join(folder, "cur", "*")) + glob.glob(os.path.join(folder, "new", "*"))
        files.sort(key=os.path.getmtime)
        return [open(f, "rb").read() for f in files]


def mh_folder(config, mail, accounts_file):
    """An MH mailbox with one local account, as Claws Mail and Sylpheed read
    it from their configuration folder."""
    os.makedirs(config)
    for folder in ("inbox", "sent", "queue", "trash", "draft"):
        os.makedirs(os.path.join(mail, folder))
    with open(os.path.join(config, accounts_file), "w") as rc:
        rc.write("[Account: 1]\naccount_name=Tester\nis_default=1\nname=Tester\n"
                 "address=tester@example.invalid\nprotocol=0\nreceive_server=127.0.0.1\n"
                 "smtp_server=127.0.0.1\nuser_id=tester\n")
    with open(os.path.join(config, "folderlist.xml"), "w") as xml:
        xml.write('<?xml version="1.0" encoding="UTF-8"?>\n<folderlist>\n'
                  '<folder type="mh" name="Mailbox" path="%s" collapsed="0">\n' % mail)
        for kind, folder in (("inbox", "inbox"), ("outbox", "sent"), ("queue", "queue"),
                             ("trash", "trash"), ("draft", "draft")):
            xml.write('<folderitem type="%s" name="%s" path="%s"/>\n' % (kind, folder, folder))
        xml.write("</folder>\n</folderlist>\n")


def mh_messages(folder):
    names = sorted((n for n in os.listdir(folder) if n.isdigit()), key=int)
    return [open(os.path.join(folder, n), "rb").read() for n in names]


class Sylpheed(ClawsMail):
    """Claws Mail's forerunner: the same profile and drafts, names between
    quotes as they are."""
    name = "sylpheed"
    # It attaches a .txt file as text, up to its first NUL byte.
    text_as_text = True
    profile = ".sylpheed-2.0"
    entry = ("kit-sylpheed.desktop", "sylpheed %u")

    def settings(self):
        pass

    def window(self, subject):
        return "^%s - Compose$" % subject


class Balsa:
    """Balsa with a configuration of its own (local mbox folders, one
    identity, a mail server that is never asked): no first-run assistant.
    The desktop's handler is the entry Debian installs (its Exec line gives
    -m itself)."""
    name = "balsa"
    raw_names = False

    def __init__(self, desktop):
        mail = os.path.join(desktop.home, "mail")
        os.makedirs(mail)
        self.draftbox = os.path.join(mail, "draftbox")
        boxes = ("Inbox", "Outbox", "Sentbox", "Draftbox", "Trash")
        for box in boxes:
            open(os.path.join(mail, box.lower()), "w").close()
        config = os.path.join(desktop.home, ".balsa")
        os.makedirs(config)
        with open(os.path.join(config, "config"), "w") as rc:
            # Without a folder for sent copies in its list, a compose window
            # opened at start-up brings Balsa down.
            rc.write("[Globals]\nMailDir=%s\n\n[FccMRU]\nMRU1=file://%s/sentbox\nMRUCount=1\n\n[Notifications]\nGtkUIManager=true\n"
                     "LibBalsaAddressView=true\n\n[identity]\nCurrentIdentity=default\n\n"
                     "[identity-default]\nFullName=Tester\nAddress=tester@example.invalid\n"
                     "SmtpServer=Default\n\n[smtp-server-Default]\nServer=127.0.0.1:9\n"
                     "Anonymous=true\n\n[Sending]\nWordWrap=false\nAutoSend=false\n\n"
                     "[MessageDisplay]\nWordWrap=false\n" % (mail, mail))
            for box in boxes:
                rc.write("\n[mailbox-%s]\nType=LibBalsaMailboxMbox\nName=%s\nPath=%s\n" % (
                    box, box, os.path.join(mail, box.lower())))
        desktop.handler("balsa-mailto-handler.desktop", None)

    def window(self, subject):
        return "^New message to .*: %s$" % subject

    @staticmethod
    def save(desktop, window):
        # A text file that is not UTF-8 makes it ask for its character set
        # (the bytes go as they are): the user's OK, then Ctrl+S.
        for asked in sorted(wait_for(lambda: desktop.windows("^Choose character set$"), 5) or ()):
            # Its OK button: top right.
            size = desktop.run(["xdotool", "getwindowgeometry", "--shell", asked], 10)
            width = int(re.search(rb"WIDTH=(\d+)", size.stdout).group(1))
            desktop.run(["xdotool", "windowraise", asked, "mousemove", "--window", asked,
                         str(width - 40), "25", "click", "1"], 30)
            wait_for(lambda: asked not in desktop.windows("^Choose character set$"), 10)
        desktop.run(["xdotool", "windowraise", window, "windowfocus", "--sync", window,
                     "key", "--clearmodifiers", "ctrl+s"], 30)

    def drafts(self):
        if not os.path.exists(self.draftbox):
            return []
        return [bytes(m) for m in mailbox.mbox(self.draftbox, create=False)]


class Mutt:
    """mutt in a terminal (the entry says Terminal=true): it asks for the
    address first, then takes the subject, and postpones the message."""
    name = "mutt"
    raw_names = False
    closes = True  # mutt ends once the message is postponed, its terminal with it
    needs = ("xterm",)

    def __init__(self, desktop):
        self.postponed = os.path.join(desktop.root, "postponed")
        muttrc = os.path.join(desktop.root, "muttrc")
        with open(muttrc, "w") as rc:
            rc.write('set postponed="%s"\nset record=/dev/null\nset folder="%s"\n'
                     "set mbox_type=mbox\nset editor=true\nset charset=utf-8\n"
                     "set send_charset=utf-8\nset postpone=yes\nset ts_enabled=no\n"
                     'set from="Tester <tester@example.invalid>"\n' % (self.postponed, desktop.root))
        desktop.handler("kit-mutt.desktop", 'mutt -n -F "%s" %%u' % muttrc, terminal=True)

    def window(self, subject):
        return "^mutt$"

    @staticmethod
    def save(desktop, window):
        # The address, the subject as given, then postpone.
        desktop.run(["xdotool", "windowraise", window, "windowfocus", "--sync", window,
                     "type", "--delay", "20", "tester@example.invalid\n"], 30)
        desktop.run(["xdotool", "key", "--delay", "200", "Return", "P"], 30)

    def drafts(self):
        if not os.path.exists(self.postponed):
            return []
        return [bytes(m) for m in mailbox.mbox(self.postponed, create=False)]


class Geary:
    """Geary with an account of its own: a mail server of the test's own
    (dovecot on a free loopback port, its configuration and mail in the
    test's folder, its mail processes unprivileged) and the account's
    password in a secret store on the test's own bus (gnome-keyring-daemon,
    unlocked). No first-run set-up: the account is written as Geary writes
    it. Geary saves a compose window's draft on the server, and the draft
    is read from the server's Drafts folder. The desktop's handler is the
    entry Debian installs."""
    name = "geary"
    raw_names = False
    needs = ("dovecot", "gnome-keyring-daemon", "secret-tool", "gdbus")
    user, password = "tester", "kit-secret"

    def __init__(self, desktop):
        server = os.path.join(desktop.root, "server")
        mail = os.path.join(server, "mail")
        os.makedirs(mail)
        me = pwd.getpwuid(os.geteuid())
        if me.pw_uid == 0:
            # The server gives root no mailbox: the mail is nobody's, in a
            # folder that lets it through (and root reads it).
            owner = pwd.getpwnam("nobody")
            os.chmod(desktop.root, 0o711)
            os.chmod(server, 0o711)
            os.chown(mail, owner.pw_uid, owner.pw_gid)
            users = ""
        else:
            owner = me
            users = ("default_login_user = %s\ndefault_internal_user = %s\n"
                     "default_internal_group = %s\n" % (
                         me.pw_name, me.pw_name, grp.getgrgid(me.pw_gid).gr_name))
        self.drafts_folder = os.path.join(mail, self.user, "Maildir", ".Drafts")
        with open(os.path.join(server, "passwd"), "w") as passwd:
            passwd.write("%s:{PLAIN}%s\n" % (self.user, self.password))
        port = free_port()
        config = os.path.join(server, "dovecot.conf")
        with open(config, "w") as conf:
            conf.write(
                "protocols = imap\nlisten = 127.0.0.1\nbase_dir = %(s)s/run\n"
                "state_dir = %(s)s/state\nlog_path = %(s)s/log\nssl = no\n"
                "disable_plaintext_auth = no\nauth_mechanisms = plain login\n"
                "first_valid_uid = 1\n%(u)s"
                "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %(s)s/passwd\n}\n"
                "userdb {\n  driver = static\n  args = uid=%(uid)d gid=%(gid)d home=%(m)s/%%u\n}\n"
                "mail_location = maildir:~/Maildir\n"
                "namespace inbox {\n  inbox = yes\n  separator = /\n"
                "  mailbox Drafts {\n    special_use = \\Drafts\n    auto = subscribe\n  }\n"
                "  mailbox Sent {\n    special_use = \\Sent\n    auto = subscribe\n  }\n"
                "  mailbox Trash {\n    special_use = \\Trash\n    auto = subscribe\n  }\n}\n"
                # No chroot: a user without privileges cannot.
                "service anvil {\n  chroot =\n}\n"
                "service imap-login {\n  chroot =\n  inet_listener imap {\n    address = 127.0.0.1\n"
                "    port = %(p)d\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n" % {
                    "s": server, "m": mail, "u": users, "p": port,
                    "uid": owner.pw_uid, "gid": owner.pw_gid})
        for folder in ("run", "state"):
            os.makedirs(os.path.join(server, folder))
        desktop.service([shutil.which("dovecot", path=TOOL_PATH), "-F", "-c", config],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: imap_greets(port), 30):
            log = os.path.join(server, "log")
            raise RuntimeError("the mail server did not start: %r" % (
                open(log).read() if os.path.exists(log) else ""))

        # The secret store, its login keyring made and unlocked with a
        # password of the test's, and the account's password in it as
        # Geary looks it up.
        keyring = desktop.service(
            ["gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        keyring.stdin.write(b"kit-keyring")
        keyring.stdin.close()
        if not wait_for(lambda: b"true" in desktop.run(
                ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                 "--object-path", "/org/freedesktop/DBus",
                 "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"],
                10).stdout, 30):
            raise RuntimeError("the secret store did not start")
        stored = subprocess.run(
            ["secret-tool", "store", "--label=Geary IMAP password", "xdg:schema",
             "org.gnome.Geary", "proto", "IMAP", "host", "127.0.0.1", "login", self.user],
            env=desktop.env, input=self.password.encode(), capture_output=True, timeout=30)
        if stored.returncode != 0:
            raise RuntimeError("the password was not stored: %r" % stored.stderr)

        # Sending is never asked for: the outgoing server is a closed port.
        account = os.path.join(desktop.env["XDG_CONFIG_HOME"], "geary", "account_01")
        os.makedirs(account)
        with open(os.path.join(account, "geary.ini"), "w") as ini:
            ini.write("[Metadata]\nversion=1\nstatus=enabled\n\n[Account]\nordinal=1\n"
                      "prefetch_days=14\nsave_drafts=true\nsave_sent=false\n"
                      "sender_mailboxes=Tester <tester@example.invalid>;\n"
                      "service_provider=other\n\n[Incoming]\nlogin=%s\nremember_password=true\n"
                      "host=127.0.0.1\nport=%d\ntransport_security=none\ncredentials=custom\n\n"
                      "[Outgoing]\nremember_password=false\nhost=127.0.0.1\nport=9\n"
                      "transport_security=none\ncredentials=none\n" % (self.user, port))
        desktop.handler("org.gnome.Geary.desktop", None)

    # It has no key to save a draft: it saves one 10 seconds after a
    # change. The change is to the address (focused when the window
    # opens), made and undone.
    save_keys = ("x", "BackSpace")
    save_wait = 25

    def window(self, subject):
        # The first compose window is a pane of the main window, which keeps
        # the folder's name when Geary starts with it; the others are
        # windows of their own under the subject.
        return "^(%s|Inbox — tester@example\\.invalid)$" % subject

    def drafts(self):
        """The Drafts folder's messages in the order saved (a draft saved
        again replaces its older copy)."""
        def saved(path):
            match = re.match(r"(\d+)\.M(\d+)", os.path.basename(path))
            return (int(match.group(1)), int(match.group(2))) if match else (0, 0)
        files = glob.glob(os.path.join(self.drafts_folder, "cur", "*")) + glob.glob(
            os.path.join(self.drafts_folder, "new", "*"))
        found = []
        for path in sorted(files, key=saved):
            try:
                with open(path, "rb") as f:
                    found.append(f.read())
            except OSError:
                pass  # expunged as it was read
        return found


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def imap_greets(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            return s.recv(64).startswith(b"* OK")
    except OSError:
        return False


def flatpak_handler(desktop, app_id, command):
    """Makes a Flatpak-style entry of app_id the mailto: handler. A stand-in
    for the flatpak launcher runs the real command with the arguments that
    follow the app id (the file-forwarding marks dropped)."""
    launcher = os.path.join(desktop.root, "flatpak-bin", "flatpak")
    os.makedirs(os.path.dirname(launcher))
    # flatpak run [options] APP [@@u] ARGUMENTS [@@]
    with open(launcher, "w") as script:
        script.write('#!/bin/sh\n'
                     'while [ $# -gt 0 ]; do case "$1" in run|-*) shift;; *) shift; break;; esac; done\n'
                     'for a in "$@"; do shift; case "$a" in @@|@@u) ;; *) set -- "$@" "$a";; esac; done\n'
                     'exec %s "$@"\n' % command)
    os.chmod(launcher, 0o755)
    desktop.handler(app_id + ".desktop", "%s run --branch=stable --file-forwarding %s @@u %%U @@" % (
        launcher, app_id))


class ThunderbirdFlatpak(Thunderbird):
    """Thunderbird as a sandboxed (Flatpak) client, which cannot read the
    staged copies: they are shared with its app id through the desktop's
    document store (the system's, on the fixture's bus, mounted in its
    runtime folder) and it gets its own command line through the launcher."""
    name = "thunderbird-flatpak"
    program = "thunderbird"
    needs = ("/usr/libexec/xdg-document-portal", "fusermount3")
    portable_names = True

    def __init__(self, desktop):
        super().__init__(desktop)
        flatpak_handler(desktop, "org.mozilla.Thunderbird",
                        'thunderbird --profile "%s"' % self.profile)


class EvolutionFlatpak(Evolution):
    """Evolution as a sandboxed (Flatpak) client, which cannot read the
    staged copies: the message goes through the desktop's email portal (the
    system's portal and its GTK backend on the fixture's bus), which starts
    the mailto: handler with the files it was given."""
    name = "evolution-flatpak"
    program = "evolution"
    desktop_env = {"XDG_CURRENT_DESKTOP": "GNOME"}  # the GTK backend's desktop
    needs = ("/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-gtk")
    portable_names = True  # the portal builds the client's command line

    def __init__(self, desktop):
        super().__init__(desktop)
        flatpak_handler(desktop, "org.gnome.Evolution", "evolution")


CLIENTS = {c.name: c for c in (Thunderbird, ClawsMail, Evolution, Sylpheed, Balsa, Mutt, Geary,
                               ThunderbirdFlatpak, EvolutionFlatpak)}

PORTABLE = set("\\'\"`$,;=&|<>?#%*!(){}[]^~")


def portable(name):
    """A name as staged for a command line that another program parses."""
    return "".join("_" if c in PORTABLE else c for c in name)


def body_text(message):
    """The plain-text body as its reader shows it (format=flowed lines
    joined)."""
    for part in message.walk():
        if part.get_content_type() == "text/plain" and not part.get_filename():
            text = part.get_content()
            if part.get_param("format", "").lower() != "flowed":
                return text
            delsp = part.get_param("delsp", "").lower() == "yes"
            lines, joined = [], ""
            for line in text.replace("\r\n", "\n").split("\n"):
                line = line[1:] if line.startswith(" ") else line
                if line.endswith(" ") and line != "-- ":
                    joined += line[:-1] if delsp else line
                else:
                    lines.append(joined + line)
                    joined = ""
            return "\n".join(lines + ([joined] if joined else []))
    return None


def raw_filename(part):
    """The name as written between the quotes, for a client that does not
    escape a backslash or quote inside them (RFC 2047 words decoded)."""
    raw = str(part.get("content-disposition", "")).replace("\r", "").replace("\n", "")
    match = re.search(r'filename="(.*)"\s*(;|$)', raw, re.S)
    if not match:
        return part.get_filename()
    return str(email.header.make_header(email.header.decode_header(match.group(1))))


def attachments(message, raw_names):
    found = []
    for part in message.walk():
        if part.get_filename() is not None and part.get_content_maintype() != "multipart":
            name = raw_filename(part) if raw_names else part.get_filename()
            found.append((name, part.get_payload(decode=True)))
    return sorted(found)


def expected_body(desktop, argv):
    """The body the caller hands on, as UTF-8: run once more with a desktop
    whose handler the mailers do not know, through a recording xdg-email."""
    record = os.path.join(desktop.root, "recorded-body")
    bin_dir = os.path.join(desktop.root, "recorder-bin")
    os.makedirs(bin_dir, exist_ok=True)
    with open(os.path.join(bin_dir, "xdg-email"), "w") as script:
        # It opens the staged copies, as a client does: the hand-off then
        # counts it as holding the message and returns at once.
        script.write('#!/bin/sh\nwhile [ $# -gt 0 ]; do case "$1" in --body) printf %%s "$2" > "%s";; '
                     '--attach) cat "$2" >/dev/null;; esac; shift; done\nexit 0\n' % record)
    with open(os.path.join(bin_dir, "kit-recorder"), "w") as script:
        script.write("#!/bin/sh\nexit 0\n")
    for name in ("xdg-email", "kit-recorder"):
        os.chmod(os.path.join(bin_dir, name), 0o755)
    saved = dict(desktop.env)
    mimeapps = os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list")
    saved_list = open(mimeapps).read()
    entry = os.path.join(desktop.env["XDG_DATA_HOME"], "applications", "kit-recorder.desktop")
    with open(entry, "w") as e:
        e.write("[Desktop Entry]\nType=Application\nName=R\nExec=kit-recorder %u\n")
    with open(mimeapps, "w") as lst:
        lst.write("[Default Applications]\nx-scheme-handler/mailto=kit-recorder.desktop\n")
    desktop.env["PATH"] = bin_dir + ":" + desktop.env["PATH"]
    try:
        result = desktop.run(argv)
        check(result.returncode == 0, "the recording run returned 0 (%d, %r)" % (
            result.returncode, result.stdout + result.stderr))
    finally:
        desktop.env = saved
        with open(mimeapps, "w") as lst:
            lst.write(saved_list)
        os.remove(entry)
    with open(record, "rb") as r:
        return r.read().decode("utf-8")


def holds(draft, files):
    """Whether the draft holds exactly the files' bytes: not one saved before
    the window had loaded its attachments, nor one read while written."""
    try:
        message = email.message_from_bytes(draft, policy=email.policy.default)
        return sorted(b for _, b in attachments(message, False)) == sorted(b for _, b in files)
    except Exception:
        return False


def save_and_read(desktop, client, subject, known_windows, drafts_before, what, files):
    """Waits for a new compose window, saves it as a draft by keystroke until
    a new draft holds the files (saved again while the window is still
    loading them) and gives back the newest draft's bytes, or None."""
    pattern = client.window(subject)
    new = wait_for(lambda: desktop.windows(pattern) - known_windows, 120, 0.5)
    if not check(bool(new), "%s: a compose window opened" % what):
        return None
    window = sorted(new)[-1]
    known_windows |= new
    count = len(drafts_before)

    def newest_whole():
        drafts = client.drafts()
        return len(drafts) > count and holds(drafts[-1], files)

    if hasattr(client, "save"):
        client.save(desktop, window)
        wait_for(newest_whole, 60)
    else:
        keys = getattr(client, "save_keys", ("ctrl+s",))
        for attempt in range(6):
            desktop.run(["xdotool", "windowraise", window, "windowfocus", "--sync", window,
                         "key", "--clearmodifiers", *keys], 30)
            if wait_for(newest_whole, getattr(client, "save_wait", 15)):
                break
    drafts = client.drafts()
    if not check(len(drafts) > count, "%s: the draft was saved" % what):
        # What stood in the way: an alert of the client's shows here.
        for shown in desktop.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                                 10).stdout.decode().split():
            name = desktop.run(["xdotool", "getwindowname", shown], 10).stdout.strip()
            if name:
                print("       window on the display: %r" % name.decode(errors="replace"))
        return None
    if getattr(client, "closes", False):
        # Its window goes: the display may give a later one the same id.
        check(wait_for(lambda: window not in desktop.windows(pattern), 30, 0.5),
              "%s: the window closed" % what)
        known_windows.discard(window)
    return drafts[-1]


def compare(draft, client, subject, body, files, what):
    if draft is None:
        return
    message = email.message_from_bytes(draft, policy=email.policy.default)
    if getattr(client, "portable_names", False):
        files = [(portable(name), content) for name, content in files]
    check(str(message["subject"]) == subject, "%s: subject %r" % (what, str(message["subject"])))
    text = body_text(message)
    got_lines = (text or "").replace("\r\n", "\n").rstrip("\n").split("\n")
    want_lines = body.rstrip("\n").split("\n")
    check(got_lines == want_lines, "%s: body lines %r (want %r)" % (what, got_lines, want_lines))
    # As written: the headers' own text, not the standard's reading of it.
    got = attachments(email.message_from_bytes(draft, policy=email.policy.compat32)
                      if client.raw_names else message, client.raw_names)
    if not check(got == sorted(files), "%s: attachments %r (want %r)" % (
            what, [(n, len(b)) for n, b in got], [(n, len(b)) for n, b in sorted(files)])):
        for line in draft.split(b"\n"):
            if b"filename" in line:
                print("       as written: %r" % line)


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CLIENTS:
        sys.exit(__doc__)
    name = sys.argv[1]
    for tool in (getattr(CLIENTS[name], "program", name), "Xvfb", "dbus-daemon", "xdotool",
                 "xdg-mime") + getattr(
            CLIENTS[name], "needs", ()):
        if not shutil.which(tool, path=TOOL_PATH):
            print("FAILED %s is not installed (scripts/packages.txt lists it)" % tool)
            return 1
    desktop = Desktop(name)
    try:
        client = CLIENTS[name](desktop)
        windows = set()

        # Cold start: Orvendel in a tree with a hostile name mails its four
        # logs; the client is not running yet. The tree goes at once.
        tree = os.path.join(desktop.root.encode(), b"Mine filer, \xc3\xa6\xc3\xb8\xc3\xa5",
                            b"a',attachment='b\"c\\d")
        os.makedirs(os.path.join(tree, b"logs"))
        program = os.path.join(tree, b"orvendel")
        shutil.copy(ORVENDEL, program)
        files = []
        for i, log in enumerate(LOG_NAMES):
            content = ("logg %d: fullf\u00f8rt, 'ok'\n" % i).encode()
            if not (log.endswith(".txt") and getattr(client, "text_as_text", False)):
                content += bytes(range(256))
            with open(os.path.join(tree, b"logs" if i % 2 else b"", log.encode()), "wb") as f:
                f.write(content)
            files.append((log, content))
        body = expected_body(desktop, [program])
        drafts = client.drafts()
        result = desktop.run([program], 120)
        shutil.rmtree(os.path.join(desktop.root.encode(), b"Mine filer, \xc3\xa6\xc3\xb8\xc3\xa5"))
        check(result.returncode == 0, "orvendel (cold start) returned 0 (%d, %r)" % (
            result.returncode, result.stderr))
        message = save_and_read(desktop, client, INSTALL_LOG_SUBJECT, windows, drafts, "orvendel",
                                files)
        compare(message, client, INSTALL_LOG_SUBJECT, body, files, "orvendel")

        # The client is running: Tessmar with one hostile name at a time.
        folder = os.path.join(desktop.root.encode(), b"callers")
        os.makedirs(folder)
        for i, (raw, shown) in enumerate(HOSTILE):
            path = os.path.join(folder, raw)
            content = ("fil %d\n" % i).encode() + bytes(range(256))[::-1]
            with open(path, "wb") as f:
                f.write(content)
            argv = ["python3", TESSMAR_SEND, TESSMAR, path]
            if i == 0:
                body = expected_body(desktop, argv)
            drafts = client.drafts()
            result = desktop.run(argv, 120)
            os.remove(path)
            what = "tessmar %r" % raw
            check(result.returncode == 0, "%s (client running) returned 0 (%r)" % (
                what, result.stdout + result.stderr))
            message = save_and_read(desktop, client, LOG_FILE_SUBJECT, windows, drafts, what,
                                    [(shown, content)])
            compare(message, client, LOG_FILE_SUBJECT, body, [(shown, content)], what)

        # Cold again, now through Tessmar: the client is stopped first (the
        # display and the bus stay).
        desktop.stop_marked(but={p.pid for p in desktop.processes}, services=False)
        if hasattr(client, "forget_session"):
            client.forget_session()
        raw, shown = HOSTILE[0]
        path = os.path.join(folder, raw)
        content = b"kald start\n" + bytes(range(256))
        with open(path, "wb") as f:
            f.write(content)
        drafts = client.drafts()
        result = desktop.run(["python3", TESSMAR_SEND, TESSMAR, path], 120)
        os.remove(path)
        what = "tessmar %r (cold start)" % raw
        check(result.returncode == 0, "%s returned 0 (%r)" % (what, result.stdout + result.stderr))
        windows = set()
        message = save_and_read(desktop, client, LOG_FILE_SUBJECT, windows, drafts, what,
                                [(shown, content)])
        compare(message, client, LOG_FILE_SUBJECT, body, [(shown, content)], what)
    finally:
        desktop.stop()
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
