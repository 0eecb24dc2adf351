#!/usr/bin/env python3
"""Drives the standalone automation bridge over its real socket, as another program would.

    automation_bridge_test.py HOST_PROGRAM GROUP
    automation_bridge_test.py --client SOCKET REQUEST_JSON

GROUP is one of the TestCase classes below. The --client form sends one request and prints what came
back ("answer <line>", "unanswered" or "refused <error>"); the tests run it as another user.
"""
import json
import os
import pwd
import queue
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HOST_PROGRAM = None
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                   "runtime error:", "JUCE Assertion failure", "Leaked objects detected")
NOT_PROVIDED = ("unsupported_operation", "$.operation", "Operation is not provided by the standalone bridge")
# The bridge host's owner has a document and no renderer.
RENDERS_NOTHING = ("render_unavailable", "$.documentId", "This owner renders nothing")
MIB = 1 << 20
# The system's interpreter: one installed for root alone may be out of another user's reach.
SYSTEM_PYTHON = "/usr/bin/python3"


class Host:
    """One run of the bridge host program, with a HOME of its own."""

    def __init__(self, test, home=None, args=()):
        self.test = test
        self.home = home or tempfile.mkdtemp(prefix="quillbeat-bridge-")
        self.owns_home = home is None
        environment = dict(os.environ, HOME=self.home)
        environment.pop("XDG_CONFIG_HOME", None)
        self.process = subprocess.Popen([HOST_PROGRAM, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=environment, text=True)
        self.lines = queue.Queue()
        self.stderr = []
        self.pumps = [threading.Thread(target=self._pump, args=(self.process.stdout, self.lines.put), daemon=True),
                      threading.Thread(target=self._pump, args=(self.process.stderr, self.stderr.append), daemon=True)]
        for pump in self.pumps:
            pump.start()
        first = self.next_line()
        self.failure = first[len("failed "):] if first.startswith("failed ") else None
        self.instance_id = self.socket_path = None
        if first.startswith("ready "):
            _, self.instance_id, self.socket_path = first.split(" ", 2)
        elif self.failure is None:
            test.fail("unexpected first line from the host: %r" % first)

    @staticmethod
    def _pump(stream, sink):
        for line in stream:
            sink(line.rstrip("\n"))

    def next_line(self, timeout=60):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            self.test.fail("the host said nothing for %d s" % timeout)

    def command(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()

    def client(self, timeout=30):
        return Client(self.socket_path, timeout)

    def request(self, operation, **members):
        with self.client() as client:
            return client.request(self.envelope(operation, **members))

    def envelope(self, operation, **members):
        request = {"schemaVersion": 1, "operation": operation, "requestId": "request-1",
                   "instanceId": self.instance_id}
        request.update(members)
        return {key: value for key, value in request.items() if value is not DROP}

    def document_id(self):
        return self.request("capabilities")["result"]["documentId"]

    def stop(self):
        """Ends the program as a user would and checks that it ended clean: exit code 0, no sanitizer report."""
        if self.process.poll() is None:
            self.command("quit")
            self.process.stdin.close()
        code = self.process.wait(timeout=120)
        for pump in self.pumps:
            pump.join(timeout=60)
        report = "\n".join(self.stderr)
        self.test.assertEqual(code, 0, report)
        for mark in SANITIZER_MARKS:
            self.test.assertNotIn(mark, report)
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)


class DropMember:
    pass


DROP = DropMember()


class Client:
    """One connection: lines out, lines back."""

    def __init__(self, path, timeout=30):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(timeout)
        self.socket.connect(path)
        self.buffer = b""

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.socket.close()

    def send(self, data):
        self.socket.sendall(data)

    def read_line(self):
        """The next answer line, or None when the server closed the connection first."""
        while b"\n" not in self.buffer:
            try:
                chunk = self.socket.recv(65536)
            except ConnectionResetError:
                chunk = b""
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line

    def request_line(self, data):
        self.send(data + b"\n")
        line = self.read_line()
        assert line is not None, "the server closed the connection unanswered"
        return json.loads(line.decode("utf-8"))

    def request(self, envelope):
        return self.request_line(json.dumps(envelope, separators=(",", ":"), ensure_ascii=False).encode("utf-8"))

    def closed_by_server(self):
        """True when the server ends the connection without sending anything more."""
        return self.read_line() is None and self.buffer == b""


def run_client(path, request):
    try:
        client = Client(path, 10)
    except OSError as error:
        print("refused " + type(error).__name__)
        return
    with client:
        try:
            client.send(request.encode("utf-8") + b"\n")
            line = client.read_line()
        except (BrokenPipeError, ConnectionResetError):
            line = None  # closed by the server before the request was through
        print("unanswered" if line is None else "answer " + line.decode("utf-8", "replace"))


def as_other_user(path, request):
    script = os.path.abspath(__file__)
    result = subprocess.run(["runuser", "-u", "nobody", "--", SYSTEM_PYTHON, script, "--client", path, request],
                            capture_output=True, text=True, timeout=60)
    return result.stdout.strip() + result.stderr.strip()


def error_of(answer):
    return (answer["error"]["code"], answer["error"]["path"], answer["error"]["message"])


class BridgeTest(unittest.TestCase):
    host_args = ()

    def start_host(self, **keywords):
        keywords.setdefault("args", self.host_args)
        host = Host(self, **keywords)
        self.addCleanup(host.kill)
        return host

    def assertServes(self, host):
        answer = host.request("capabilities")
        self.assertTrue(answer["ok"], answer)


class Access(BridgeTest):
    """Only this user reaches the endpoint, and only through a folder of its own."""

    def needs_root(self):
        if os.geteuid() != 0 or shutil.which("runuser") is None or not os.path.exists(SYSTEM_PYTHON):
            self.skipTest("needs root, runuser and %s to act as another user" % SYSTEM_PYTHON)

    def test_socket_is_owner_only_in_an_owner_only_folder(self):
        host = self.start_host()
        folder = os.path.dirname(host.socket_path)
        self.assertEqual(folder, os.path.join(host.home, ".config", "Quillbeat", "ipc"))
        self.assertEqual(os.path.basename(host.socket_path), "standalone.sock")
        for path, mode, kind in ((folder, 0o700, stat.S_ISDIR), (host.socket_path, 0o600, stat.S_ISSOCK)):
            info = os.lstat(path)
            self.assertTrue(kind(info.st_mode), path)
            self.assertEqual(stat.S_IMODE(info.st_mode), mode, path)
            self.assertEqual(info.st_uid, os.geteuid(), path)
        host.stop()
        self.assertFalse(os.path.lexists(host.socket_path), "the socket file stays after the program ended")

    def test_another_user_is_refused(self):
        self.needs_root()
        host = self.start_host()
        request = json.dumps(host.envelope("capabilities"))
        self.assertEqual(as_other_user(host.socket_path, request), "refused PermissionError")

        # With every folder on the way and the socket opened up by hand, the peer's uid still keeps it out.
        folder = os.path.dirname(host.socket_path)
        while folder != os.path.dirname(host.home):
            os.chmod(folder, 0o711)
            folder = os.path.dirname(folder)
        os.chmod(host.socket_path, 0o666)
        self.assertEqual(as_other_user(host.socket_path, request), "unanswered")
        self.assertServes(host)
        host.stop()

    def test_a_folder_that_is_not_a_real_private_folder_is_refused_at_start(self):
        def symbolic_link(folder):
            target = folder + "-target"
            os.mkdir(target, 0o700)
            os.symlink(target, folder)

        def regular_file(folder):
            open(folder, "w").close()

        def other_owner(folder):
            os.mkdir(folder, 0o700)
            os.chown(folder, pwd.getpwnam("nobody").pw_uid, -1)

        cases = [("a symbolic link", symbolic_link, "is a symbolic link"),
                 ("a regular file", regular_file, "is not a folder")]
        if os.geteuid() == 0:
            cases.append(("another user's folder", other_owner, "belongs to another user"))
        for name, prepare, problem in cases:
            with self.subTest(name):
                home = tempfile.mkdtemp(prefix="quillbeat-bridge-")
                self.addCleanup(shutil.rmtree, home, True)
                folder = os.path.join(home, ".config", "Quillbeat", "ipc")
                os.makedirs(os.path.dirname(folder), 0o700)
                prepare(folder)
                host = self.start_host(home=home)
                self.assertEqual(host.failure, "io_error %s: The local automation folder %s" % (folder, problem))
                self.assertEqual(host.process.wait(timeout=60), 1)

    def test_an_existing_folder_open_to_others_is_made_private(self):
        home = tempfile.mkdtemp(prefix="quillbeat-bridge-")
        self.addCleanup(shutil.rmtree, home, True)
        folder = os.path.join(home, ".config", "Quillbeat", "ipc")
        os.makedirs(folder)
        os.chmod(folder, 0o777)
        host = self.start_host(home=home)
        self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700)
        host.stop()

    def test_a_stale_socket_is_replaced_but_a_live_one_or_another_file_is_left(self):
        home = tempfile.mkdtemp(prefix="quillbeat-bridge-")
        self.addCleanup(shutil.rmtree, home, True)
        folder = os.path.join(home, ".config", "Quillbeat", "ipc")
        path = os.path.join(folder, "standalone.sock")
        os.makedirs(folder, 0o700)

        # A socket nobody listens on any more, as a killed program leaves it.
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stale.bind(path)
        stale.close()
        first = self.start_host(home=home)
        self.assertIsNone(first.failure)
        self.assertServes(first)

        second = self.start_host(home=home)
        self.assertEqual(second.failure,
                         "io_error %s: Another Quillbeat standalone program already serves local automation" % path)
        self.assertEqual(second.process.wait(timeout=60), 1)
        self.assertServes(first)
        first.stop()

        open(path, "w").close()
        third = self.start_host(home=home)
        self.assertEqual(third.failure,
                         "io_error %s: Another file is in the place of the local automation socket" % path)
        self.assertEqual(third.process.wait(timeout=60), 1)
        self.assertTrue(os.path.isfile(path))

    def test_a_socket_path_too_long_for_a_unix_socket_is_a_clear_error(self):
        home = tempfile.mkdtemp(prefix="quillbeat-bridge-")
        self.addCleanup(shutil.rmtree, home, True)
        deep = os.path.join(home, "h" * 100)
        os.mkdir(deep)
        path = os.path.join(deep, ".config", "Quillbeat", "ipc", "standalone.sock")
        host = self.start_host(home=deep)
        self.assertEqual(host.failure, "io_error %s: The local automation socket path is %d bytes long; "
                                       "a Unix socket allows 107" % (path, len(path.encode())))
        self.assertEqual(host.process.wait(timeout=60), 1)


class Envelope(BridgeTest):
    """The envelope checks in their order, the read operations and what the owner answers."""

    @classmethod
    def setUpClass(cls):
        cls.host = Host(unittest.TestCase())
        cls.document = cls.host.document_id()

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

    def test_the_envelope_table(self):
        invalid = ("invalid_request", "$", "Invalid standalone request envelope")
        unsupported_instance = ("unsupported_instance", "$.instanceId", "Explicit standalone instanceId is required")
        not_found = ("document_not_found", "$.documentId", "Explicit current documentId is required")
        read_only = ("invalid_request", "$", "Read operations do not accept revisions or parameters")
        revision = ("invalid_revision", "$.expectedRevision", "Mutation requires positive document revision")
        empty_params = ("invalid_request", "$.params", "Expected empty params")
        job_params = ("invalid_request", "$.params", "Expected jobId and optional pagination")
        doc = self.document

        def page(member):
            return ("invalid_request", "$.params." + member, "Pagination is out of range")

        cases = [
            ("an extra member", "capabilities", {"extra": 1}, invalid),
            ("schemaVersion 2", "capabilities", {"schemaVersion": 2}, invalid),
            ("schemaVersion 1.0", "capabilities", {"schemaVersion": 1.0}, invalid),
            ("schemaVersion as text", "capabilities", {"schemaVersion": "1"}, invalid),
            ("no schemaVersion", "capabilities", {"schemaVersion": DROP}, invalid),
            ("an operation that is not text", 7, {}, invalid),
            ("a 129-character requestId", "capabilities", {"requestId": "r" * 129}, invalid),
            ("129 characters of two bytes", "capabilities", {"requestId": "\u00e9" * 129}, invalid),
            ("an empty requestId", "capabilities", {"requestId": ""}, invalid),
            ("a requestId that is a number", "capabilities", {"requestId": 42}, invalid),
            ("no instanceId", "capabilities", {"instanceId": DROP}, unsupported_instance),
            ("an earlier run's instanceId", "capabilities",
             {"instanceId": "standalone-0123456789abcdef0123456789abcdef"}, unsupported_instance),
            ("\"params\": null on capabilities", "capabilities", {"params": None}, empty_params),
            ("a member in capabilities' params", "capabilities", {"params": {"verbose": True}}, empty_params),
            ("params that are an array", "capabilities", {"params": []}, empty_params),
            ("expectedRevision on document.get", "document.get", {"documentId": doc, "expectedRevision": 1},
             read_only),
            ("params on settings.get", "settings.get", {"documentId": doc, "params": {"x": 1}}, read_only),
            ("document.get without documentId", "document.get", {}, not_found),
            ("another documentId", "settings.get", {"documentId": "document." + "0" * 32}, not_found),
            ("expectedRevision \"3\"", "settings.update", {"documentId": doc, "expectedRevision": "3"}, revision),
            ("expectedRevision 0", "settings.update", {"documentId": doc, "expectedRevision": 0}, revision),
            ("expectedRevision -1", "settings.update", {"documentId": doc, "expectedRevision": -1}, revision),
            ("expectedRevision 1.5", "settings.update", {"documentId": doc, "expectedRevision": 1.5}, revision),
            ("expectedRevision 1.0", "render.start", {"documentId": doc, "expectedRevision": 1.0}, revision),
            ("no expectedRevision", "render.start", {"documentId": doc}, revision),
            ("an output path for render.start", "render.start",
             {"documentId": doc, "expectedRevision": 1, "params": {"outputPath": "/tmp/cues.wav"}},
             ("unsupported", "$.params", "Standalone writes to its managed application cache")),
            ("no jobId", "render.status", {}, job_params),
            ("a jobId that is a number", "render.result", {"params": {"jobId": 5}}, job_params),
            ("another member beside jobId", "render.cancel", {"params": {"jobId": "j", "page": 1}}, job_params),
            ("offset -1", "render.result", {"params": {"jobId": "j", "offset": -1}}, page("offset")),
            ("offset 100001", "render.result", {"params": {"jobId": "j", "offset": 100001}}, page("offset")),
            ("offset 1.5", "render.result", {"params": {"jobId": "j", "offset": 1.5}}, page("offset")),
            ("offset \"3\"", "render.status", {"params": {"jobId": "j", "offset": "3"}}, page("offset")),
            ("limit 0", "render.result", {"params": {"jobId": "j", "limit": 0}}, page("limit")),
            ("limit 1001", "render.result", {"params": {"jobId": "j", "limit": 1001}}, page("limit")),
            ("offset before limit", "render.result", {"params": {"jobId": "j", "offset": -1, "limit": 0}},
             page("offset")),
            ("a job of nobody", "render.status", {"params": {"jobId": "gui-job-" + "0" * 32, "offset": 100000,
                                                              "limit": 1000}},
             ("job_not_found", "$.params.jobId", "Job does not belong to this instance")),
            ("an unknown operation", "document.delete", {"documentId": doc, "expectedRevision": 1}, NOT_PROVIDED),
            # The name is judged first: no member a known operation needs decides the answer.
            ("an unknown operation without documentId", "document.delete", {}, NOT_PROVIDED),
            ("an unknown operation without a revision", "document.delete", {"documentId": doc}, NOT_PROVIDED),
            ("an operation with a trailing space", "settings.get ", {"documentId": doc}, NOT_PROVIDED),
            ("a render operation with a trailing space", "render.start ", {"documentId": doc},
             ("unsupported_operation", "$.operation", "Unsupported operation")),
            ("an unknown render operation", "render.delete", {"params": {"jobId": "j"}},
             ("unsupported_operation", "$.operation", "Unsupported operation")),
        ]
        for name, operation, members, expected in cases:
            with self.subTest(name):
                answer = self.host.request(operation, **members)
                self.assertFalse(answer["ok"], answer)
                self.assertEqual(error_of(answer), expected)
                self.assertEqual(answer["error"]["retryable"], False)
                self.assertEqual(answer["error"]["observedDocumentRevision"], 0)
                # Every answer from the message thread is stamped, with the requestId as it came.
                self.assertEqual(list(answer)[-3:], ["schemaVersion", "requestId", "instanceId"])
                self.assertEqual(answer["schemaVersion"], 1)
                self.assertEqual(answer["instanceId"], self.host.instance_id)
                self.assertEqual(answer["requestId"], members.get("requestId", "request-1"))

    def test_requests_that_are_not_strict_json_are_refused_as_envelopes(self):
        instance = self.host.instance_id.encode()

        def capabilities(schema_version=b"1", request_id=b'"r"'):
            return (b'{"schemaVersion":' + schema_version + b',"operation":"capabilities","requestId":' +
                    request_id + b',"instanceId":"' + instance + b'"}')

        cases = [
            # JUCE's own reader would add these digits up into 1.
            ("an integer that wraps 64 bits to 1", capabilities(b"18446744073709551617")),
            ("an integer just past 64 bits", capabilities(b"9223372036854775808")),
            ("an over-long number", capabilities(b"1" + b"0" * 40)),
            ("a number out of double range", capabilities(b"1e999")),
            ("a leading zero", capabilities(b"01")),
            ("a plus sign", capabilities(b"+1")),
            ("invalid UTF-8", capabilities(request_id=b'"\xff\xfe"')),
            ("an overlong UTF-8 form", capabilities(request_id=b'"\xc0\xaf"')),
            ("an encoded surrogate", capabilities(request_id=b'"\xed\xa0\x80"')),
            ("a lone escaped surrogate", capabilities(request_id=b'"\\ud800"')),
            ("an escaped NUL", capabilities(request_id=b'"a\\u0000b"')),
            ("a raw control character", capabilities(request_id=b'"a\tb"')),
            ("single quotes", capabilities(request_id=b"'r'")),
            ("text after the object", capabilities() + b" {}"),
            ("a repeated member", capabilities()[:-1] + b',"requestId":"s"}'),
            ("nesting 100000 deep", b"[" * 100000 + b"]" * 100000),
            ("an empty line", b""),
            ("not JSON", b"capabilities please"),
        ]
        with self.host.client() as client:
            self.assertTrue(client.request_line(capabilities())["ok"])
            for name, line in cases:
                with self.subTest(name):
                    answer = client.request_line(line)
                    self.assertEqual(error_of(answer), ("invalid_request", "$", "Invalid standalone request envelope"))
                    self.assertIsNone(answer["requestId"])
            # The same connection goes on serving.
            self.assertTrue(client.request_line(capabilities())["ok"])

    def test_numbers_and_text_that_are_strict_json_arrive_as_sent(self):
        def render_start(revision):
            return (b'{"schemaVersion":1,"operation":"render.start","requestId":"r","instanceId":"' +
                    self.host.instance_id.encode() + b'","documentId":"' + self.document.encode() +
                    b'","expectedRevision":' + revision + b'}')

        with self.host.client() as client:
            # The largest 64-bit integer is a positive revision and passes on; one past 2^64 is no number at all.
            self.assertEqual(error_of(client.request_line(render_start(b"9223372036854775807"))), RENDERS_NOTHING)
            self.assertEqual(error_of(client.request_line(render_start(b"18446744073709551617"))),
                             ("invalid_request", "$", "Invalid standalone request envelope"))
            for request_id in ["r" * 128, "\u00e9" * 128, "\U0001f3b5 bar \u2669"]:
                with self.subTest(request_id[:3]):
                    answer = client.request(self.host.envelope("capabilities", requestId=request_id))
                    self.assertTrue(answer["ok"], answer)
                    self.assertEqual(answer["requestId"], request_id)
            escaped = client.request_line(b'{"schemaVersion":1,"operation":"capabilities","requestId":'
                                          b'"\\ud83c\\udfb5","instanceId":"' + self.host.instance_id.encode() + b'"}')
            self.assertEqual(escaped["requestId"], "\U0001f3b5")

    def test_capabilities_are_answered_exactly(self):
        with self.host.client() as client:
            client.send(json.dumps(self.host.envelope("capabilities", requestId="caps")).encode() + b"\n")
            line = client.read_line()
        answer = json.loads(line, object_pairs_hook=list)
        expected = [
            ("ok", True),
            ("result", [("instanceId", self.host.instance_id), ("kind", "standalone"), ("documentId", self.document),
                        ("operations", ["capabilities", "document.get", "settings.get", "settings.update",
                                        "render.start", "render.status", "render.result", "render.cancel"]),
                        ("guiBridge", True),
                        ("outputPathPolicy", "managed_application_cache"), ("jobPersistence", "owner_lifetime"),
                        ("maxSessionJobs", 32), ("maxRetainedReportEvents", 100000), ("mcp", False)]),
            ("schemaVersion", 1), ("requestId", "caps"), ("instanceId", self.host.instance_id)]
        self.assertEqual(answer, expected)
        self.assertRegex(self.host.instance_id, r"^standalone-[0-9a-f]{32}$")

    def test_document_get_and_settings_get_answer_the_current_document(self):
        answers = [self.host.request(operation, documentId=self.document, params=params)
                   for operation in ("document.get", "settings.get") for params in ({}, DROP)]
        for answer in answers:
            self.assertTrue(answer["ok"], answer)
            self.assertEqual(answer["result"], answers[0]["result"])
        document = answers[0]["result"]
        self.assertEqual(list(document), ["documentId", "documentRevision", "timelineRevision", "settingsRevision",
                                          "savedRevision", "dirty", "requestedSettings", "effectiveSettings",
                                          "settingsDigest", "timeline", "effectiveRenderRange"])
        self.assertEqual(document["documentId"], self.document)
        self.assertEqual((document["documentRevision"], document["dirty"], document["timeline"]), (1, False, None))
        self.assertRegex(document["settingsDigest"], r"^[0-9a-f]{64}$")

    def test_mutations_reach_the_owner_and_its_refusals_come_back(self):
        doc = self.document
        for name, operation, members, expected in [
            ("a member beside patch", "settings.update",
             {"documentId": doc, "expectedRevision": 1, "params": {"patch": {}, "dryRun": True}},
             ("invalid_request", "$.params", "Expected patch")),
            ("an older revision", "settings.update",
             {"documentId": doc, "expectedRevision": 7, "params": {"patch": {"rateStep": 2}}},
             ("revision_conflict", "$.expectedRevision", "Document changed; read it again before retrying")),
            ("an owner without a renderer", "render.start", {"documentId": doc, "expectedRevision": 1},
             RENDERS_NOTHING)]:
            with self.subTest(name):
                self.assertEqual(error_of(self.host.request(operation, **members)), expected)
        # A patch that changes nothing keeps the revision; the refusals changed nothing either.
        same = self.host.request("settings.update", documentId=doc, expectedRevision=1, params={"patch": {}})
        self.assertTrue(same["ok"], same)
        self.assertEqual(same["result"], self.host.request("document.get", documentId=doc)["result"])
        self.assertEqual(same["result"]["documentRevision"], 1)

    def test_lines_are_framed_as_they_come(self):
        envelope = json.dumps(self.host.envelope("capabilities", requestId="%d")).encode()
        with self.host.client() as client:
            # Several requests in one write, CR LF endings, one request split over writes.
            client.send(b"".join(envelope.replace(b"%d", b"%d" % n) + b"\r\n" for n in range(5)))
            client.send(envelope.replace(b"%d", b"5")[:10])
            time.sleep(0.05)
            client.send(envelope.replace(b"%d", b"5")[10:] + b"\n")
            ids = [json.loads(client.read_line())["requestId"] for _ in range(6)]
            self.assertEqual(ids, [str(n) for n in range(6)])
            # A last request without its line feed, from a client that closed its sending side.
            client.send(envelope.replace(b"%d", b"last"))
            client.socket.shutdown(socket.SHUT_WR)
            self.assertEqual(json.loads(client.read_line())["requestId"], "last")
            self.assertTrue(client.closed_by_server())

    def test_a_new_program_run_has_a_new_instance_id(self):
        other = self.start_host()
        self.assertNotEqual(other.instance_id, self.host.instance_id)
        stale = other.request("capabilities", instanceId=self.host.instance_id)
        self.assertEqual(error_of(stale)[0], "unsupported_instance")
        self.assertEqual(stale["instanceId"], other.instance_id)
        other.stop()
        self.assertEqual(self.host.request("capabilities")["result"]["instanceId"], self.host.instance_id)


class HostileClients(BridgeTest):
    """No client, however it behaves, stops the program serving the next good one, and nothing leaks."""

    host_args = ("--read-timeout-ms", "1000")

    def setUp(self):
        self.host = self.start_host()

    def tearDown(self):
        self.assertServes(self.host)
        self.host.stop()

    @staticmethod
    def flood(client, total, tail=b""):
        """Sends up to total bytes without a line feed, then tail, until the server stops taking them."""
        chunk = b"x" * 65536
        sent = 0
        try:
            while sent < total:
                client.send(chunk)
                sent += len(chunk)
            client.send(tail)
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            pass
        return sent

    def assert_frame_refused(self, client):
        answer = json.loads(client.read_line())
        self.assertEqual(error_of(answer), ("invalid_request", "$", "Request line is longer than 1 MiB"))
        self.assertTrue(client.closed_by_server())

    def test_a_line_over_a_mebibyte(self):
        with self.host.client() as client:
            sender = threading.Thread(target=self.flood, args=(client, 2 * MIB, b"\n"))
            sender.start()
            self.assert_frame_refused(client)
            sender.join()
        # A line of exactly 1 MiB is still a frame (answered as the envelope it is not).
        with self.host.client() as client:
            answer = client.request_line(b" " * (MIB - 2) + b"{}")
            self.assertEqual(error_of(answer), ("invalid_request", "$", "Invalid standalone request envelope"))

    def test_a_line_that_never_ends(self):
        with self.host.client() as client:
            sent = []
            sender = threading.Thread(target=lambda: sent.append(self.flood(client, 1 << 32)))
            sender.start()
            self.assert_frame_refused(client)
            sender.join(timeout=60)
            self.assertFalse(sender.is_alive())
            self.assertLess(sent[0], 64 * MIB)

    def test_a_line_that_trickles_in_is_cut_off_by_the_read_time_out(self):
        with self.host.client() as client:
            client.send(b'{"schemaVersion":')
            for _ in range(30):
                time.sleep(0.1)
                try:
                    client.send(b" ")
                except (BrokenPipeError, ConnectionResetError):
                    break
            self.assertTrue(client.closed_by_server())

    def test_invalid_utf8_keeps_the_connection(self):
        with self.host.client() as client:
            answer = client.request_line(b'{"schemaVersion":1,"operation":"capabilities","requestId":"\xc3\x28"}')
            self.assertEqual(error_of(answer)[0], "invalid_request")
            self.assertTrue(client.request(self.host.envelope("capabilities"))["ok"])

    def test_a_hundred_connections_at_once(self):
        clients = []
        for _ in range(100):
            try:
                clients.append(Client(self.host.socket_path, timeout=30))
            except BlockingIOError:
                pass  # the listen backlog is full: the system turns the client away at once
        self.assertGreater(len(clients), 8)
        line = json.dumps(self.host.envelope("capabilities")).encode() + b"\n"
        for client in clients:
            client.send(line)
        # Eight are served at once, the others wait their turn; every client let in gets its answer.
        for client in clients:
            self.assertTrue(json.loads(client.read_line())["ok"])
            client.socket.close()

    def test_clients_that_connect_and_send_nothing(self):
        idle = [self.host.client() for _ in range(8)]
        # Every connection slot is taken: the next client waits until the read time-out frees one.
        answer = self.host.request("capabilities")
        self.assertTrue(answer["ok"], answer)
        for client in idle:
            self.assertTrue(client.closed_by_server())
            client.socket.close()

    def test_eight_clients_that_keep_their_connections_with_requests_now_and_then(self):
        # Each sends a request more often than the read time-out, so none is ever cut off by it.
        line = json.dumps(self.host.envelope("capabilities")).encode() + b"\n"
        stop = threading.Event()
        closed = []

        def keep_alive(client):
            while not stop.is_set():
                try:
                    client.send(line)
                    if client.read_line() is None:
                        closed.append(client)
                        return
                except OSError:
                    closed.append(client)
                    return
                stop.wait(0.5)

        clients = [self.host.client() for _ in range(8)]
        threads = [threading.Thread(target=keep_alive, args=(client,)) for client in clients]
        for thread in threads:
            thread.start()
        try:
            # A ninth waits only for the idle allowance of the eight, not for as long as they like.
            answer = self.host.request("capabilities")
            self.assertTrue(answer["ok"], answer)
        finally:
            stop.set()
            for thread in threads:
                thread.join()
        # The place was made by closing one of them: one more request shows which.
        for client in clients:
            if client not in closed:
                try:
                    client.send(line)
                    if client.read_line() is None:
                        closed.append(client)
                except OSError:
                    closed.append(client)
            client.socket.close()
        self.assertGreater(len(closed), 0)

    def test_a_client_that_disconnects_mid_answer(self):
        document = self.host.document_id()
        line = json.dumps(self.host.envelope("document.get", documentId=document)).encode() + b"\n"
        for _ in range(3):
            with self.host.client() as client:
                client.send(line * 300)
                client.socket.recv(100)
        with self.host.client() as client:
            client.send(line)
            client.socket.close()


class MessageThread(BridgeTest):
    """A request waits a bounded time for the message thread, and a closing bridge lets its waiters go."""

    closed = {"ok": False, "error": {"code": "instance_unavailable", "path": "$.instanceId",
                                     "message": "Standalone closed or did not service the request",
                                     "retryable": False, "observedDocumentRevision": 0}}

    def test_a_message_thread_blocked_past_the_deadline(self):
        host = self.start_host(args=("--request-deadline-ms", "1000"))
        host.command("block 3000")
        self.assertEqual(host.next_line(), "blocking")
        answer = host.request("capabilities")
        self.assertEqual(answer, self.closed)  # a transport answer: not stamped
        self.assertTrue(host.lines.empty(), "the answer waited for the message thread")
        self.assertEqual(host.next_line(), "unblocked")
        # The given-up request does nothing when it finally runs, and new ones are served.
        self.assertServes(host)
        host.stop()

    def test_destroying_the_bridge_answers_a_waiting_request(self):
        host = self.start_host()
        host.command("close-after 500")
        self.assertEqual(host.next_line(), "blocking")
        self.assertEqual(host.request("capabilities"), self.closed)
        self.assertEqual(host.next_line(), "closed")
        self.assertFalse(os.path.lexists(host.socket_path))
        with self.assertRaises(OSError):
            host.client()
        host.stop()


def main():
    global HOST_PROGRAM
    if len(sys.argv) == 4 and sys.argv[1] == "--client":
        run_client(sys.argv[2], sys.argv[3])
        return 0
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    HOST_PROGRAM, group = sys.argv[1], sys.argv[2]
    suite = unittest.defaultTestLoader.loadTestsFromName(group, sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
