// A small test runner: every public static method marked [Test] in this
// assembly runs once; a test fails by throwing. The last line of the run
// counts the results.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

[AttributeUsage(AttributeTargets.Method)]
internal sealed class TestAttribute : Attribute { }

internal sealed class AssertionException : Exception
{
    public AssertionException(string message) : base(message) { }
}

internal static class Assert
{
    public static void True(bool condition, string what)
    {
        if (!condition) throw new AssertionException(what);
    }

    public static void Equal<T>(T expected, T actual, string what)
    {
        if (!EqualityComparer<T>.Default.Equals(expected, actual))
            throw new AssertionException(string.Format("{0}: expected <{1}>, got <{2}>", what, expected, actual));
    }

    // The exception of exactly that type the action throws.
    public static E Throws<E>(Action action, string what) where E : Exception
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            if (e.GetType() == typeof(E)) return (E)e;
            throw new AssertionException(string.Format("{0}: expected {1}, got {2}: {3}", what, typeof(E).Name, e.GetType().Name, e.Message));
        }
        throw new AssertionException(string.Format("{0}: expected {1}, nothing was thrown", what, typeof(E).Name));
    }
}

internal static class TestRunner
{
    private static int Main(string[] args)
    {
        var tests = typeof(TestRunner).Assembly.GetTypes()
            .SelectMany(t => t.GetMethods(BindingFlags.Public | BindingFlags.Static))
            .Where(m => m.GetCustomAttributes(typeof(TestAttribute), false).Length != 0)
            .Where(m => args.Length == 0 || args.Any(a => (m.DeclaringType.Name + "." + m.Name).Contains(a)))
            .OrderBy(m => m.DeclaringType.Name).ThenBy(m => m.Name)
            .ToList();
        int passed = 0, failed = 0;
        foreach (MethodInfo test in tests)
        {
            string name = test.DeclaringType.Name + "." + test.Name;
            try
            {
                test.Invoke(null, null);
                ++passed;
                Console.WriteLine("[ OK ] " + name);
            }
            catch (TargetInvocationException e)
            {
                ++failed;
                Console.WriteLine("[FAIL] {0}: {1}", name, Describe(e.InnerException));
            }
        }
        Console.WriteLine("{0} passed, {1} failed", passed, failed);
        return failed == 0 && passed != 0 ? 0 : 1;
    }

    private static string Describe(Exception e)
    {
        if (e is AssertionException) return e.Message;
        return e.GetType().Name + ": " + e.Message + Environment.NewLine + e.StackTrace;
    }
}
